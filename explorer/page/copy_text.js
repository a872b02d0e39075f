// Copying a text to the clipboard, and the buttons that do it.

// navigator.clipboard exists only on a secure origin: 127.0.0.1 is one, an address given with --bind
// may not be, and there the old way through a selected text area still works.
export async function CopyText(text) {
    if (navigator.clipboard && window.isSecureContext) {
        await navigator.clipboard.writeText(text);
        return;
    }
    const area = document.createElement("textarea");
    area.value = text;
    area.style.position = "fixed";
    area.style.opacity = "0";
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
}

// A button that copies what textOf() gives at the time of the click, and says for a moment that it did.
export function CopyButton(button, textOf) {
    const caption = button.textContent;
    button.addEventListener("click", async () => {
        const text = await textOf();
        if (!text) return;
        button.dataset.copied = text;
        try {
            await CopyText(text);
            button.textContent = "copied";
        } catch {
            button.textContent = "copy failed";
        }
        setTimeout(() => { button.textContent = caption; }, 1200);
    });
}
