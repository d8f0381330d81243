#!/usr/bin/env bash
# A study on a Slurm cluster, as a job array: every array task plays one shard of the devices
# into its own results file, and a last job, which waits for the whole array, merges them.
#
# On the login node (the shards' files and the merged one go to OUTDIR, which every node sees):
#   deploy/slurm/study.sbatch STUDY.json OUTDIR [SHARDS]       (SHARDS: default 4)
# It submits itself as the array and then the merge job, and prints both job ids. With
# GAMESIM_WAIT=1 it returns only when the merge job has ended (and with its exit code).
# GAMESIM is the program on the nodes (default: build/default/tools/gamesim/gamesim here).
#
# An array task that is requeued goes on from what its shard file already holds (--resume).
#SBATCH --job-name=gamesim-study
#SBATCH --cpus-per-task=4
#SBATCH --output=%x-%A_%a.out
set -euo pipefail

gamesim=${GAMESIM:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/default/tools/gamesim/gamesim}

if [ -n "${SLURM_ARRAY_TASK_ID:-}" ]; then
  # One array task: the shard comes from SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT.
  study=$1 outdir=$2
  exec "$gamesim" batch "$study" --shard auto --jobs "${SLURM_CPUS_PER_TASK:-1}" --resume --quiet \
    --out "$outdir/shard-$SLURM_ARRAY_TASK_ID.db"
fi

study=${1:?usage: study.sbatch STUDY.json OUTDIR [SHARDS]}
outdir=${2:?usage: study.sbatch STUDY.json OUTDIR [SHARDS]}
shards=${3:-4}
mkdir -p "$outdir"
study=$(cd "$(dirname "$study")" && pwd)/$(basename "$study")
outdir=$(cd "$outdir" && pwd)
export GAMESIM="$gamesim"

array=$(sbatch --parsable --array="0-$((shards - 1))" --chdir="$outdir" "${BASH_SOURCE[0]}" "$study" "$outdir")
files=()
for ((i = 0; i < shards; i++)); do files+=("$outdir/shard-$i.db"); done
wait=()
[ "${GAMESIM_WAIT:-0}" = 1 ] && wait=(--wait)
echo "gamesim study: array job $array ($shards shards) -> $outdir" >&2
merge=$(sbatch --parsable "${wait[@]}" --job-name=gamesim-merge --dependency="afterok:$array" --kill-on-invalid-dep=yes \
  --chdir="$outdir" --output="$outdir/merge-%j.out" \
  --wrap="'$gamesim' merge --force '$outdir/merged.db' ${files[*]} > '$outdir/summary.txt'")
echo "gamesim study: merge job $merge -> $outdir/merged.db, $outdir/summary.txt" >&2
