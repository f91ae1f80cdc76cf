#!/usr/bin/env python3
"""Makes a job whose pages differ from the export as small as it still does.

    reduce_case.py BUILD_DIR CASE_DIR OUT_DIR

CASE_DIR holds template.json, data.csv, job.json and case.json (a kept case
or a finding's folder). The reducer drops spreads, records, master spreads,
items and group members one at a time, keeping each drop after which
differential_check.py still finds pages that differ, until no drop does; then
writes the smallest case into OUT_DIR. Slow (one job per try); for people.
"""

import copy
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import doc_generator  # noqa: E402


def write(folder, template, header, records, job, case):
    os.makedirs(folder, exist_ok=True)
    referenced = {item["id"] for spread in template["spreads"] for layer in spread["layers"]
                  for item in doc_generator.all_items(layer["items"])}
    job = dict(job, pictureFields={k: v for k, v in job.get("pictureFields", {}).items() if int(k) in referenced})
    with open(os.path.join(folder, "template.json"), "w", encoding="utf-8") as f:
        json.dump(template, f, ensure_ascii=False, indent=1)
    text = io.StringIO()
    out = csv.writer(text, lineterminator="\n")
    out.writerow(header)
    for record in records:
        out.writerow([record.get(h, "") for h in header])
    with open(os.path.join(folder, "data.csv"), "w", encoding=case.get("encoding", "utf-8"), newline="") as f:
        f.write(text.getvalue())
    for name, value in (("job.json", job), ("case.json", case)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            json.dump(value, f, ensure_ascii=False, indent=1)


def differs(build, state):
    with tempfile.TemporaryDirectory() as folder:
        write(os.path.join(folder, "case"), *state)
        done = subprocess.run([sys.executable, os.path.join(HERE, "differential_check.py"), build,
                               os.path.join(folder, "run"), "--case", os.path.join(folder, "case")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode != 1:
            return False
        # Only the same kind of fault: pages that differ, not a job that
        # stops having pages at all.
        result = json.loads(done.stdout.decode("utf-8").splitlines()[-1])
        return any(d["what"] == "pixels" for d in result["differences"])


def item_lists(template):
    """Every list of items in the template: spread layers and groups."""
    for spread in template["spreads"] + template.get("masterSpreads", []):
        for layer in spread["layers"]:
            yield layer["items"]
            for item in doc_generator.all_items(layer["items"]):
                if item["class"] == "group" and len(item["items"]) > 1:
                    yield item["items"]


def candidates(state):
    """Smaller versions of the case, one drop each."""
    template, header, records, job, case = state
    for n in range(len(records)):
        if len(records) > 1:
            yield (template, header, records[:n] + records[n + 1:], job, case)
    for key in ("spreads", "masterSpreads"):
        for n in range(len(template.get(key, []))):
            if key == "masterSpreads" or len(template[key]) > 1:
                smaller = copy.deepcopy(template)
                name = smaller[key][n].get("name")
                del smaller[key][n]
                for spread in smaller["spreads"]:
                    for page in spread["pages"]:
                        if name is not None and page.get("master") == name:
                            for k in ("master", "masterPage", "overridden"):
                                page.pop(k, None)
                yield (smaller, header, records, job, case)
    count = sum(len(items) for items in item_lists(template))
    for n in range(count):
        smaller = copy.deepcopy(template)
        at = n
        for items in item_lists(smaller):
            if at < len(items):
                del items[at]
                break
            at -= len(items)
        yield (smaller, header, records, job, case)


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, source, out = argv
    with open(os.path.join(source, "template.json"), encoding="utf-8") as f:
        template = json.load(f)
    with open(os.path.join(source, "job.json"), encoding="utf-8") as f:
        job = json.load(f)
    with open(os.path.join(source, "case.json"), encoding="utf-8") as f:
        case = json.load(f)
    header, records = doc_generator.read_data(os.path.join(source, "data.csv"))
    state = (template, header, records, job, case)
    if not differs(build, state):
        print("the case does not differ; nothing to reduce")
        return 1
    smaller = True
    while smaller:
        smaller = False
        for candidate in candidates(state):
            if differs(build, candidate):
                state, smaller = candidate, True
                print("smaller: %d items, %d records" % (
                    sum(1 for s in state[0]["spreads"] for l in s["layers"]
                        for _ in doc_generator.all_items(l["items"])), len(state[2])), flush=True)
                break
    shutil.rmtree(out, ignore_errors=True)
    write(out, *state)
    print("written: " + out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
