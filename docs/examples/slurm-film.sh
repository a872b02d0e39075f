#!/usr/bin/env bash
# A film drawn by a Slurm cluster: a job array draws one range of frames per task, and a job that
# starts once every frame is drawn makes the video with ffmpeg. Run it in a folder that every node
# sees; after a failure, run it again: only the missing frames are drawn.
#   bash slurm-film.sh VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ...
# Settings in the environment: FRAMES (300), TASKS (ranges of frames, 16), CPUS (processors per task, 4),
# OUT (film.mp4), FRAMERATE (30), KVIRLAMO_RENDER (the renderer, as the nodes find it; find-renderer.sh
# beside this recipe says where it is looked for otherwise). Prints the video job's number.
# Frame K of a film of N frames goes to frame-K-of-N.png (K in five digits) in the folder of frames
# (film-frames/ for film.mp4), so that the video, read up to the first missing number, never takes in a
# frame of a longer film drawn before.
set -euo pipefail
if (($# == 0)); then
    echo "usage: bash $0 VIEW [FIELD=TEXT ...] [--size WIDTHxHEIGHT] --to FIELD=TEXT ..." >&2
    exit 2
fi
# shellcheck source=find-renderer.sh source-path=SCRIPTDIR
source "$(dirname "$(realpath "$0")")/find-renderer.sh"
frames=${FRAMES:-300}
tasks=${TASKS:-16}
cpus=${CPUS:-4}
out=${OUT:-film.mp4}
framerate=${FRAMERATE:-30}
frames_folder="${out%.*}-frames"
frame_files="$frames_folder/frame-%05d-of-$frames.png"
per_task=$(((frames + tasks - 1) / tasks))
tasks=$(((frames + per_task - 1) / per_task))
printf -v film '%q ' "$@"
printf -v video_command 'ffmpeg -y -loglevel error -framerate %q -i %q -c:v libx264 -pix_fmt yuv420p %q' \
    "$framerate" "$frame_files" "$out"
mkdir -p "$frames_folder"

# Task T draws frames T*per_task to the smaller of (T+1)*per_task-1 and the last frame (the command
# runs under /bin/sh).
array=$(sbatch --parsable --job-name=film-frames --array=0-$((tasks - 1)) --cpus-per-task="$cpus" \
    --output="$frames_folder/frames-%a-of-$frames.log" \
    --wrap="first=\$((SLURM_ARRAY_TASK_ID * $per_task)); last=\$((first + $per_task - 1)); \
[ \$last -lt $frames ] || last=$((frames - 1)); \
${render@Q} $film--frames $frames --only \$first-\$last --keep-existing -o ${frame_files@Q}")
sbatch --parsable --job-name=film-video --dependency=afterok:"$array" --output="$frames_folder/video-of-$frames.log" \
    --wrap="$video_command"
