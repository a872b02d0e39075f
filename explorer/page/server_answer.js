// Asking the server: its answer, or an error that carries the one-line reason of its refusal.

export async function Fetch(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error((await response.text()).trim());
    return response;
}

export async function FetchJson(url) {
    return (await Fetch(url)).json();
}
