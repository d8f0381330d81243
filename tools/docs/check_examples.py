#!/usr/bin/env python3
"""Runs the examples of the documentation and says where a page no longer matches the program.

    check_examples.py --gamesim PATH [--root CHECKOUT] [PAGE.md ...]

Every fenced block tagged `console` in the pages (by default README.md and docs/*.md of the
checkout) is an example: a line starting with "$ " is a command, and the lines after it, up to
the next command or the end of the block, are what it prints (standard output and error
together). Each block runs in a fresh temporary directory holding a copy of the checkout's
scenarios/, its commands one after another in bash, so a later command sees the files an
earlier one wrote. `gamesim ...` and `./dev run -- ...` both run the gamesim given by --gamesim;
any other `./dev` command runs the checkout's own ./dev.

A printed line must equal the page's line (trailing spaces aside), except that "[...]" inside a
line stands for any text and a line that is only "..." stands for any number of lines. Blocks
with any other tag are not run. The exit code is 0 when every example matches, 1 when one does
not, 2 when the pages or the program cannot be used.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The longest one command may take; an example is meant to take a few seconds.
COMMAND_TIMEOUT = 300

ELLIPSIS = "..."
ANY_TEXT = "[...]"

# The study commands that `./dev run` hands to gamesim as they are; anything else is a session
# to play. Read from ./dev itself when it says, so that the two cannot disagree.
DEFAULT_PASS_THROUGH = ["batch", "merge", "summary", "report", "replay", "tune"]


class Example:
    """One command of a page and what it is shown to print."""

    def __init__(self, page, line, command):
        self.page = page
        self.line = line  # of the command, counted from 1
        self.command = command
        self.expected = []


class Block:
    def __init__(self, page, line):
        self.page = page
        self.line = line  # of the opening fence
        self.examples = []


def read_blocks(page, text):
    """The console blocks of a page, each with its commands and what they print."""
    blocks = []
    block = None
    fence = None
    for number, raw in enumerate(text.splitlines(), start=1):
        line = raw.rstrip()
        stripped = line.lstrip()
        if fence is None:
            match = re.match(r"^(`{3,}|~{3,})\s*([A-Za-z0-9_+-]*)", stripped)
            if match:
                fence = match.group(1)
                # A block inside a list item is indented as the item is; its lines are read without it.
                indent = len(line) - len(stripped)
                if match.group(2) == "console":
                    block = Block(page, number)
            continue
        if re.fullmatch(re.escape(fence[0]) + "{%d,}" % len(fence), stripped):
            if block is not None and block.examples:
                blocks.append(block)
            elif block is not None:
                raise PageError(f"{page}:{number}: a console block without a command (a line starting with \"$ \")")
            block = None
            fence = None
            continue
        if block is None:
            continue
        line = line[indent:] if line[:indent].strip() == "" else line.lstrip()
        if line.startswith("$ "):
            block.examples.append(Example(page, number, line[2:]))
        elif not block.examples:
            raise PageError(f"{page}:{number}: a console block must start with a command (a line starting with \"$ \")")
        else:
            block.examples[-1].expected.append(line)
    if fence is not None:
        raise PageError(f"{page}: a fenced block is not closed")
    return blocks


class PageError(Exception):
    pass


def line_pattern(expected):
    parts = expected.split(ANY_TEXT)
    return re.compile("".join(p + (".*" if i + 1 < len(parts) else "") for i, p in enumerate(map(re.escape, parts))) + r"\Z", re.S)


def matches(expected, printed):
    """Whether the printed lines match the page's lines, "..." and "[...]" as wildcards."""
    patterns = [None if e == ELLIPSIS else line_pattern(e) for e in expected]
    # reach[j]: the page's lines so far can cover the first j printed lines.
    reach = [True] + [False] * len(printed)
    for pattern in patterns:
        following = [False] * (len(printed) + 1)
        if pattern is None:
            seen = False
            for j in range(len(printed) + 1):
                seen = seen or reach[j]
                following[j] = seen
        else:
            for j in range(len(printed)):
                if reach[j] and pattern.match(printed[j]):
                    following[j + 1] = True
        reach = following
    return reach[len(printed)]


def first_difference(expected, printed):
    """The first page line (index) that the printed lines cannot follow, read greedily."""
    j = 0
    for i, e in enumerate(expected):
        if e == ELLIPSIS:
            rest = expected[i + 1:]
            if not rest:
                return None
            for k in range(j, len(printed) + 1):
                if matches(rest, printed[k:]):
                    return None
            return i + 1
        if j >= len(printed) or not line_pattern(e).match(printed[j]):
            return i
        j += 1
    return None if j == len(printed) else len(expected)


def pass_through_commands(root):
    try:
        with open(os.path.join(root, "dev"), encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return DEFAULT_PASS_THROUGH
    match = re.search(r"^\s*([a-z|]+)\)\s*exec\s+\"\$ROOT/build/default/tools/gamesim/gamesim\" \"\$@\"", text, re.M)
    return match.group(1).split("|") if match else DEFAULT_PASS_THROUGH


def prelude(gamesim, root):
    """Shell functions that make `gamesim` and `./dev` mean what the pages say they mean."""
    words = "|".join(pass_through_commands(root))
    return f"""
gamesim() {{ "$GAMESIM_UNDER_TEST" "$@"; }}
./dev() {{
  if [ "${{1:-}}" = run ]; then
    shift
    [ "${{1:-}}" = "--" ] && shift
    case "${{1:-}}" in
      {words}) "$GAMESIM_UNDER_TEST" "$@" ;;
      *) "$GAMESIM_UNDER_TEST" run "$@" ;;
    esac
  else
    "$CHECKOUT_UNDER_TEST/dev" "$@"
  fi
}}
"""


def run_block(block, gamesim, root):
    """Runs a block's commands in a fresh folder; the examples whose output differs."""
    failures = []
    with tempfile.TemporaryDirectory(prefix="docs_example_") as work:
        scenarios = os.path.join(root, "scenarios")
        if os.path.isdir(scenarios):
            shutil.copytree(scenarios, os.path.join(work, "scenarios"), ignore=shutil.ignore_patterns("*.db", "*.db-*"))
        env = dict(os.environ)
        env["GAMESIM_UNDER_TEST"] = gamesim
        env["CHECKOUT_UNDER_TEST"] = root
        env.pop("GAMESIM_SHARDS", None)
        env.pop("JOB_COMPLETION_INDEX", None)
        env.pop("SLURM_ARRAY_TASK_ID", None)
        env.pop("SLURM_ARRAY_TASK_COUNT", None)
        for example in block.examples:
            script = prelude(gamesim, root) + example.command + "\n"
            try:
                run = subprocess.run(["bash", "-c", script], cwd=work, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
                printed_text = run.stdout.decode("utf-8", errors="replace")
            except subprocess.TimeoutExpired as e:
                printed_text = (e.stdout or b"").decode("utf-8", errors="replace") + f"\n(stopped after {COMMAND_TIMEOUT} s)"
            printed = [line.rstrip() for line in printed_text.splitlines()]
            if not matches(example.expected, printed):
                failures.append((example, printed))
    return failures


def describe(example, printed):
    at = first_difference(example.expected, printed)
    lines = [f"{example.page}:{example.line}: the example no longer matches what the program prints",
             f"  command:  $ {example.command}"]
    if at is not None and at < len(example.expected):
        lines.append(f"  at line {example.line + 1 + at}: {example.expected[at]}")
    elif at is not None:
        lines.append("  the program printed more lines than the page shows")
    lines.append("  expected:")
    lines += ["    " + e for e in example.expected] or ["    (nothing)"]
    lines.append("  printed:")
    lines += ["    " + p for p in printed] or ["    (nothing)"]
    return "\n".join(lines)


def default_pages(root):
    pages = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        pages += sorted(os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    return [p for p in pages if os.path.isfile(p)]


def main(argv):
    parser = argparse.ArgumentParser(description="Run the console examples of the documentation and compare what they print.")
    parser.add_argument("--gamesim", required=True, help="the gamesim binary the examples run")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                        help="the checkout whose scenarios/ each example gets (default: this script's checkout)")
    parser.add_argument("pages", nargs="*", help="pages to check (default: README.md and docs/*.md of the checkout)")
    args = parser.parse_args(argv)
    gamesim = os.path.abspath(args.gamesim)
    root = os.path.abspath(args.root)
    if not os.access(gamesim, os.X_OK):
        print(f"check_examples: {gamesim}: no program to run", file=sys.stderr)
        return 2
    pages = args.pages or default_pages(root)
    blocks = []
    try:
        for page in pages:
            with open(page, encoding="utf-8") as f:
                blocks += read_blocks(os.path.relpath(page, root) if page.startswith(root) else page, f.read())
    except (OSError, PageError) as e:
        print(f"check_examples: {e}", file=sys.stderr)
        return 2
    failures = []
    commands = 0
    for block in blocks:
        commands += len(block.examples)
        failures += run_block(block, gamesim, root)
    for example, printed in failures:
        print(describe(example, printed), file=sys.stderr)
        print(file=sys.stderr)
    print(f"check_examples: {commands - len(failures)} of {commands} examples in {len(pages)} pages match"
          + ("" if not failures else f"; {len(failures)} do not"), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
