# shellcheck shell=bash
# Sourced by the recipes beside it: sets `render` to the renderer that they and their tasks run. That is
# KVIRLAMO_RENDER where it is set (the renderer as every machine that runs a task finds it), else the
# one in the build tree of the checkout that holds the recipes (by its full path), else kvirlamo-render
# on the path, as installed. Where there is none, the recipe stops with one line.
if [[ -n ${KVIRLAMO_RENDER:-} ]]; then
    render=$KVIRLAMO_RENDER
elif render=$(realpath -e "$(dirname "$(realpath "$0")")/../../build/renderer/kvirlamo-render" 2>/dev/null) &&
    [[ -x $render ]]; then
    :
elif command -v kvirlamo-render >/dev/null; then
    render=kvirlamo-render
else
    echo "$0: kvirlamo-render is neither in this recipe's build tree nor on the path; set KVIRLAMO_RENDER to it" >&2
    exit 2
fi
