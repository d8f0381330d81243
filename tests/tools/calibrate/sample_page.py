"""gamesim calibrate on the shipped sample export, with its page: the calibrated study loads and
plays, the page draws every chart in headless Chromium with the network off, and no device id
of the export is on it.

    sample_page.py GAMESIM SOURCE_DIR
"""

import gzip
import json
import os
import shutil
import subprocess
import sys
import tempfile


def chromium():
    chosen = os.environ.get("GAMESIM_CHROMIUM")
    return chosen or shutil.which("chromium") or shutil.which("chromium-browser")


def dump_dom(browser, page, work):
    own_network = os.geteuid() == 0 and subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode == 0
    command = (["unshare", "-n"] if own_network else []) + [
        browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-extensions", "--host-resolver-rules=MAP * ~NOTFOUND",
        "--proxy-server=127.0.0.1:9", "--virtual-time-budget=5000", f"--user-data-dir={os.path.join(work, 'profile')}",
        *(["--no-sandbox"] if os.geteuid() == 0 else []), "--dump-dom", "file://" + os.path.abspath(page)]
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=120).stdout


def main(gamesim, source):
    sample = os.path.join(source, "scenarios", "exports", "known_players")
    days = sorted(os.path.join(sample, n) for n in os.listdir(sample) if n.endswith(".json.gz"))
    failures = []
    with tempfile.TemporaryDirectory(prefix="calibrate-page-") as work:
        study, page = os.path.join(work, "calibrated.json"), os.path.join(work, "calibration.html")
        done = subprocess.run([gamesim, "calibrate", *days, "--study",
                               os.path.join(source, "scenarios", "studies", "known_players.json"), "--out", study,
                               "--report", page, "--quiet", "--jobs", "4"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            sys.exit(f"gamesim calibrate failed ({done.returncode}):\n{done.stdout}")
        ids = set()
        for day in days:
            with gzip.open(day, "rt") as f:
                ids.update(json.loads(line)["user_pseudo_id"] for line in f)
        with open(page) as f:
            html = f.read()
        with open(study) as f:
            text = f.read()
        leaked = [i for i in ids if i in html or i in text or i in done.stdout]
        if leaked:
            failures.append(f"{len(leaked)} device ids of the export reached the page, the study or the output")
        browser = chromium()
        if not browser:
            print("no Chromium on PATH: the page was written but not drawn")
        else:
            dom = dump_dom(browser, page, work)
            if 'data-status="drawn"' not in dom:
                failures.append("the page's script did not finish drawing")
            for chart in ("session", "starts", "retention", "impressions"):
                block = dom.split(f'id="{chart}"', 1)[-1].split("</div>", 1)[0]
                if "<svg" not in block or 'data-series="simulated"' not in block or 'data-series="export"' not in block:
                    failures.append(f"the chart {chart} does not draw the export beside the calibrated study")
            errors = dom.split('id="errors"', 1)[-1].split("</div>", 1)[0]
            if errors.strip(">").strip():
                failures.append(f"the page shows script errors: {errors[:200]}")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
