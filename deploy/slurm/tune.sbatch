#!/usr/bin/env bash
# A tune on a Slurm cluster: the workers are a job array on one shared journal (OUTDIR, which
# every node sees), each playing trials until the tune's number has been asked; a last job,
# which waits for the whole array, prints the best setting and confirms it on a fresh panel.
#
# On the login node:
#   deploy/slurm/tune.sbatch TUNE.json OUTDIR [WORKERS]        (WORKERS: default 4)
# It submits itself as the array and then the summary job, and prints both job ids. With
# GAMESIM_WAIT=1 it returns only when the summary job has ended (and with its exit code).
# GAMESIM is the program on the nodes (default: build/default/tools/gamesim/gamesim here).
#
# A worker that is requeued joins again; the summary job goes on with --resume, so a trial a
# killed worker was playing is played again there.
#SBATCH --job-name=gamesim-tune
#SBATCH --cpus-per-task=4
#SBATCH --output=%x-%A_%a.out
set -euo pipefail

gamesim=${GAMESIM:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/default/tools/gamesim/gamesim}

if [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
  tune=$1 outdir=$2
  exec "$gamesim" tune "$tune" --out "$outdir" --join --quiet
fi

tune=${1:?usage: tune.sbatch TUNE.json OUTDIR [WORKERS]}
outdir=${2:?usage: tune.sbatch TUNE.json OUTDIR [WORKERS]}
workers=${3:-4}
mkdir -p "$outdir"
tune=$(cd "$(dirname "$tune")" && pwd)/$(basename "$tune")
outdir=$(cd "$outdir" && pwd)
export GAMESIM="$gamesim"

array=$(sbatch --parsable --array="0-$((workers - 1))" --chdir="$outdir" "${BASH_SOURCE[0]}" "$tune" "$outdir")
wait=()
[ "${GAMESIM_WAIT:-0}" = 1 ] && wait=(--wait)
echo "gamesim tune: array job $array ($workers workers) -> $outdir" >&2
summary=$(sbatch --parsable "${wait[@]}" --job-name=gamesim-tune-summary --dependency="afterany:$array" --kill-on-invalid-dep=yes \
  --chdir="$outdir" --output="$outdir/summary-%j.out" \
  --wrap="'$gamesim' tune '$tune' --out '$outdir' --resume --quiet > '$outdir/summary.txt'")
echo "gamesim tune: summary job $summary -> $outdir/summary.txt, $outdir/best.json" >&2
