"""The example checker on a tiny checkout: a page whose examples match, one that drifted, and
the wildcards on their own."""

import contextlib
import io
import os
import unittest

import check_examples

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "testdata")
FAKE = os.path.join(DATA, "fake_gamesim")
CHECKOUT = os.path.join(DATA, "checkout")


def check(*pages):
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        code = check_examples.main(["--gamesim", FAKE, "--root", CHECKOUT, *[os.path.join(DATA, p) for p in pages]])
    return code, err.getvalue()


class Pages(unittest.TestCase):
    def test_a_page_whose_examples_match_passes(self):
        # Both front doors, merged output, files kept within a block, a fresh folder per block,
        # the scenarios copied in, an exit code shown, and a block of another tag left alone.
        code, err = check("matching.md")
        self.assertEqual(code, 0, err)
        self.assertIn("7 of 7 examples in 1 pages match", err)

    def test_a_drifted_example_fails_naming_page_line_command_expected_and_printed(self):
        code, err = check("matching.md", "drifted.md")
        self.assertEqual(code, 1, err)
        self.assertIn("drifted.md:10: the example no longer matches what the program prints", err)
        self.assertIn("  command:  $ gamesim run --seed 4\n", err)
        self.assertIn("  at line 11: called with: run --seed 5\n", err)
        self.assertIn("  expected:\n    called with: run --seed 5\n    a line on standard error\n", err)
        self.assertIn("  printed:\n    called with: run --seed 4\n    a line on standard error\n", err)
        self.assertNotIn("drifted.md:4", err)
        self.assertIn("8 of 9 examples in 2 pages match; 1 do not", err)

    def test_a_console_block_that_does_not_start_with_a_command_is_an_error(self):
        path = os.path.join(DATA, "no_command.md")
        with open(path, "w", encoding="utf-8") as f:
            f.write("```console\nsome output\n```\n")
        try:
            code, err = check("no_command.md")
        finally:
            os.remove(path)
        self.assertEqual(code, 2)
        self.assertIn("no_command.md:2: a console block must start with a command", err)


class Wildcards(unittest.TestCase):
    def test_lines_match_exactly_or_by_their_wildcards(self):
        cases = [
            (["a", "b"], ["a", "b"], True),
            (["a", "b"], ["a", "c"], False),
            (["a"], ["a", "b"], False),  # more printed than shown
            (["a", "b"], ["a"], False),
            (["took [...] s"], ["took 1.25 s"], True),
            (["[...] of [...]"], ["3 of 4"], True),
            (["took [...] s"], ["took 1.25 ms"], False),
            (["a.b"], ["axb"], False),  # the page's text is text, not a pattern
            (["...", "end"], ["x", "y", "end"], True),
            (["...", "end"], ["end"], True),  # any number of lines, none included
            (["start", "...", "mid", "...", "end"], ["start", "1", "mid", "2", "3", "end"], True),
            (["start", "...", "end"], ["start", "1", "2"], False),
            (["..."], [], True),
            ([], [], True),
        ]
        for expected, printed, result in cases:
            with self.subTest(expected=expected, printed=printed):
                self.assertEqual(check_examples.matches(expected, printed), result)


if __name__ == "__main__":
    unittest.main()
