#!/usr/bin/env python3
"""A report of `submarining-cli evaluate --report` opened from disk in
headless Chromium, offline: no console error, no network request, one table
row per run, sorting by a heading, the filter, every image decoded, and the
embedded JSON equal to --format json. The batch lies under a path and has
label cells written to break out of the report's markup and script; the
page must stay whole. Exits 77 (skipped) where Chromium, ChromeDriver or
Selenium are missing."""
import csv
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
DRIVER = "/usr/bin/chromedriver"


def check_logs(driver, failures):
    """No console warning or error, no request beyond the page."""
    for entry in driver.get_log("browser"):
        if entry["level"] in ("SEVERE", "WARNING"):
            failures.append("console: " + entry["message"])
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message["method"] == "Network.requestWillBeSent":
            url = message["params"]["request"]["url"]
            # The browser's own pages (its new tab) load chrome: and
            # chrome-untrusted: resources of their own.
            if not url.startswith(("file:", "data:", "chrome:", "chrome-untrusted:", "about:")):
                failures.append("network request: " + url)


def main(cli):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
    except ImportError:
        print("skipped: python3-selenium is not installed")
        return 77
    if not (os.access(CHROMIUM, os.X_OK) and os.access(DRIVER, os.X_OK)):
        print("skipped: chromium or chromium-driver is not installed")
        return 77

    with tempfile.TemporaryDirectory(prefix="submarining-report-") as work:
        # A folder whose path holds an end tag, a comment start and quotes.
        batch = os.path.join(work, "x</script><!--'\"&", "demo")
        subprocess.run([cli, "demo", batch, "--runs", "9", "--states", "40", "--nodes", "60"],
                       check=True, stdout=subprocess.DEVNULL)
        # Label cells that would open a comment or a script in the data
        # element, or end a line inside a script.
        hostile = {1: ("<!--<script>", "Yes"), 2: ("No", "</script><script>document.title='x'//"),
                   3: ("a\u2028b\u2029c", "&amp; <b>"), 4: ("<\\/script>", "No")}
        labels = os.path.join(work, "labels.csv")
        with open(os.path.join(batch, "labels.csv"), encoding="utf-8") as given, \
                open(labels, "w", encoding="utf-8", newline="") as out:
            rows = list(csv.reader(given))
            for row in rows[1:]:
                if int(row[0]) in hostile:
                    row[1], row[2] = hostile[int(row[0])]
            csv.writer(out).writerows(rows)
        report = os.path.join(work, "out", "report.html")
        printed = subprocess.run(
            [cli, "evaluate", "--parent-dir", batch, "--runs", "1-9", "--key",
             os.path.join(batch, "model.key"), "--max-time", "1", "--labels", labels,
             "--doe", os.path.join(batch, "doe.csv"), "--report", report, "--format", "json", "--quiet"],
            check=True, capture_output=True, text=True).stdout
        expected = json.loads(printed)
        if [r["Submarining occurence observed on left side"] for r in expected["rows"]][:3] != \
                ["<!--<script>", "No", "a\u2028b\u2029c"]:
            print("FAILED: the hostile labels did not reach the result")
            return 1

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--no-first-run", "--proxy-server=127.0.0.1:9",
                    "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        started = time.monotonic()
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        failures = []
        try:
            driver.get(pathlib.Path(report).as_uri())
            if driver.title != "Submarining report: Nearest Node Global":
                failures.append("title changed to %r" % driver.title)
            rows = lambda: driver.find_elements(By.CSS_SELECTOR, "#result-table tbody tr")
            if len(rows()) != 9:
                failures.append("rows: %d, not 9" % len(rows()))

            # A click on "Minimal left x distance" sorts by it, numbers as numbers;
            # a second click the other way.
            heading = driver.find_elements(By.CSS_SELECTOR, "#result-table thead th")[9]
            column = lambda: [float(r.find_elements(By.TAG_NAME, "td")[9].text) for r in rows()]
            heading.click()
            if column() != sorted(column()):
                failures.append("not sorted up: %s" % column())
            heading.click()
            if column() != sorted(column(), reverse=True):
                failures.append("not sorted down: %s" % column())

            # The filter shows only the rows that contain its text.
            box = driver.find_element(By.ID, "filter")
            box.send_keys("FN")
            shown = [r for r in rows() if r.is_displayed()]
            with_fn = [c for c in expected["rows"] if "FN" in (
                c["Left classification correct?"], c["Right classfication correct?"])]
            if len(shown) != len(with_fn) or any("FN" not in r.text for r in shown):
                failures.append("filter FN shows %d rows, not %d" % (len(shown), len(with_fn)))
            # FN and FP rows stand out.
            marked = driver.find_elements(By.CSS_SELECTOR, "#result-table tbody tr.miss")
            if len(marked) < len(with_fn):
                failures.append("%d rows marked, %d with FN" % (len(marked), len(with_fn)))
            box.clear()
            box.send_keys("x")  # clear() sends no input event: type and delete
            box.send_keys("\b")
            if sum(r.is_displayed() for r in rows()) != 9:
                failures.append("an empty filter hides rows")

            images = driver.find_elements(By.CSS_SELECTOR, "#figures img")
            widths = [driver.execute_script("return arguments[0].naturalWidth", i) for i in images]
            if len(images) != 2 or not all(w > 0 for w in widths):
                failures.append("images: natural widths %s" % widths)
            # With observed labels, the calibration: its table and its figure.
            calibration = driver.find_elements(By.CSS_SELECTOR, "#calibration-table tbody tr")
            figure = driver.find_elements(By.CSS_SELECTOR, "#calibration img")
            if len(calibration) != 3 or len(figure) != 1 or driver.execute_script(
                    "return arguments[0].naturalWidth", figure[0]) <= 0:
                failures.append("calibration: %d rows, %d images" % (len(calibration), len(figure)))
            # With the design: its ranking per side and its figure; its
            # parameters are columns of the result table, sorted as numbers.
            ranked = [driver.find_elements(By.CSS_SELECTOR, "#parameters-%s tbody tr" % side)
                      for side in ("left", "right")]
            figure = driver.find_elements(By.CSS_SELECTOR, "#parameters img")
            if [len(r) for r in ranked] != [4, 4] or len(figure) != 1 or driver.execute_script(
                    "return arguments[0].naturalWidth", figure[0]) <= 0:
                failures.append("parameters: %s rows, %d images" % ([len(r) for r in ranked],
                                                                     len(figure)))
            heads = [h.text for h in driver.find_elements(By.CSS_SELECTOR,
                                                          "#result-table thead th")]
            if "seat_ramp_angle" not in heads:
                failures.append("no parameter column in %s" % heads)
            else:
                at = heads.index("seat_ramp_angle")
                driver.find_elements(By.CSS_SELECTOR, "#result-table thead th")[at].click()
                angles = [float(r.find_elements(By.TAG_NAME, "td")[at].text) for r in rows()]
                if angles != sorted(angles):
                    failures.append("parameter column not sorted: %s" % angles)

            try:
                embedded = driver.execute_script(
                    "return JSON.parse(document.getElementById('result-data').textContent)")
                if embedded != expected:
                    failures.append("the embedded JSON differs from --format json")
            except Exception as e:  # the data element was cut: the JSON does not parse
                failures.append("the embedded JSON: %s" % str(e).splitlines()[0])

            check_logs(driver, failures)

            # The comparison of the hostile report (baseline) with an evaluation
            # of the batch's own labels at another max time (variant): its
            # warnings hold the hostile labels, its data stays whole.
            variant = os.path.join(work, "out", "variant.json")
            with open(variant, "w", encoding="utf-8") as out:
                subprocess.run(
                    [cli, "evaluate", "--parent-dir", batch, "--runs", "1-9", "--key",
                     os.path.join(batch, "model.key"), "--max-time", "0.5", "--labels",
                     os.path.join(batch, "labels.csv"), "--format", "json", "--quiet"],
                    check=True, stdout=out)
            comparison = os.path.join(work, "out", "comparison.html")
            compared = json.loads(subprocess.run(
                [cli, "compare", report, variant, "--format", "json", "--report", comparison],
                check=True, capture_output=True, text=True).stdout)
            if not any("<!--<script>" in w for w in compared["warnings"]):
                failures.append("comparison: no warning of the differing hostile label")
            driver.get(pathlib.Path(comparison).as_uri())
            if driver.title != "Submarining comparison: Nearest Node Global":
                failures.append("comparison title changed to %r" % driver.title)
            # Run 3 of the demo stops by error: the comparison leaves it out.
            if len(rows()) != 8:
                failures.append("comparison rows: %d, not 8" % len(rows()))
            delta = driver.find_elements(By.CSS_SELECTOR, "#result-table thead th")[3]
            delta.click()
            deltas = [float(r.find_elements(By.TAG_NAME, "td")[3].text) for r in rows()]
            if deltas != sorted(deltas):
                failures.append("comparison not sorted by delta: %s" % deltas)
            figure = driver.find_elements(By.CSS_SELECTOR, "#figures img")
            if len(figure) != 1 or driver.execute_script(
                    "return arguments[0].naturalWidth", figure[0]) <= 0:
                failures.append("comparison figure missing")
            try:
                embedded = driver.execute_script(
                    "return JSON.parse(document.getElementById('comparison-data').textContent)")
                if embedded != compared:
                    failures.append("the comparison's embedded JSON differs from --format json")
            except Exception as e:
                failures.append("the comparison's embedded JSON: %s" % str(e).splitlines()[0])
            check_logs(driver, failures)
        finally:
            driver.quit()
        print("browser test took %.1f s" % (time.monotonic() - started))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
