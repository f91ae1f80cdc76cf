#!/usr/bin/env python3
"""The differential test over new seeds for as long as asked.

    differential_fuzz.py BUILD_DIR WORK_DIR SECONDS [--features all|default|NAME,...]
                         [--without NAME,...] [--first-seed N]

Runs differential_check.py on seed after seed (from --first-seed, default
one taken from the clock) until SECONDS have passed, each in a folder of its
own under WORK_DIR that is removed when its pages match. A seed whose pages
differ keeps its folder as WORK_DIR/finding-<seed> (the job, its data, the
merged document, the renders and result.json); a seed the test itself
cannot run is kept as WORK_DIR/error-<seed>. The features default to all,
the kinds that still print wrongly included. Prints one line per finding
and a summary; exit 1 when anything was found.
"""

import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, work, seconds = argv[0], argv[1], float(argv[2])
    options = dict(zip(argv[3::2], argv[4::2]))
    seed = int(options.get("--first-seed", int(time.time()) % 1000000 * 1000))
    features = options.get("--features", "all")
    without = options.get("--without", "")
    os.makedirs(work, exist_ok=True)
    end = time.monotonic() + seconds
    runs, findings, errors = 0, 0, 0
    while time.monotonic() < end:
        folder = os.path.join(work, "seed-%d" % seed)
        shutil.rmtree(folder, ignore_errors=True)
        done = subprocess.run([sys.executable, os.path.join(HERE, "differential_check.py"), build, folder,
                               "--seed", str(seed), "--features", features, "--without", without],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        runs += 1
        output = done.stdout.decode("utf-8", errors="replace")
        if done.returncode == 0:
            shutil.rmtree(folder, ignore_errors=True)
        else:
            kind = "finding" if done.returncode == 1 else "error"
            findings += done.returncode == 1
            errors += done.returncode != 1
            kept = os.path.join(work, "%s-%d" % (kind, seed))
            shutil.rmtree(kept, ignore_errors=True)
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "result.json"), "w", encoding="utf-8") as f:
                f.write(output)
            os.rename(folder, kept)
            try:
                summary = [d.get("what") for d in json.loads(output.splitlines()[-1]).get("differences", [])]
            except (ValueError, IndexError):
                summary = output.strip().splitlines()[-1:] if output.strip() else []
            print("%s: seed %d: %s (%s)" % (kind, seed, summary, kept), flush=True)
        seed += 1
    print("differential: %d seeds, %d findings, %d errors (features: %s)" % (runs, findings, errors, features))
    return 1 if findings or errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
