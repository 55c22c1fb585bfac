#!/bin/bash
#SBATCH --job-name=secto
# The job script that secto-slurm submits, once as a job array and once for the merge:
#   secto-array.sbatch task SECTO PARTS LIST TASKS [SECTO OPTION]...
#       task $SLURM_ARRAY_TASK_ID of TASKS: its share of the videos in LIST, into the part
#       PARTS/part-NNNNN.db (a task run again after a failure or a requeue goes on where it
#       stopped: the scenes already there are kept)
#   secto-array.sbatch merge SECTO DATABASE PARTS TASKS
#       every part, in the order of the tasks, into DATABASE
# Everything comes as arguments: nothing needs to be exported into the job's environment.
# secto is exec'ed, so Slurm's signals (SIGTERM at a requeue or a time limit) reach it at once;
# it keeps what it has written and ends with status 3, with status 4 when some video, scene or
# part failed.
set -eu
mode=$1 secto=$2
shift 2
case $mode in
  task)
    parts=$1 list=$2 tasks=$3
    shift 3
    task=${SLURM_ARRAY_TASK_ID:?not run as a task of a job array}
    exec "$secto" "$@" --from "$list" --task "$task/$tasks" "$(printf '%s/part-%05d.db' "$parts" "$task")"
    ;;
  merge)
    database=$1 parts=$2 tasks=$3
    files=()
    for ((task = 0; task < tasks; task++)); do
      files+=("$(printf '%s/part-%05d.db' "$parts" "$task")")
    done
    exec "$secto" --merge "$database" "${files[@]}"
    ;;
  *)
    echo "secto-array.sbatch: the first argument is task or merge, not \"$mode\"" >&2
    exit 2
    ;;
esac
