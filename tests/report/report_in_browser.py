#!/usr/bin/env python3
"""Reports of `submarining-cli evaluate --report` opened from disk in
headless Chromium, offline: no console error, no network request, one table
row per run, numbers shown rounded but sorted by their full value, the
filter, every figure there (the superplot a decoded image, the others inline
SVG whose points name their runs and, clicked, scroll to their rows), and the
embedded JSON equal to --format json. The batch lies under a path and has
label cells written to break out of the report's markup and script; the
page must stay whole. The report of every indicator has its sections and a
summary table whose numbers are the calibration JSON's. Exits 77 (skipped)
where Chromium, ChromeDriver or Selenium are missing."""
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
KEYS = ("nn-global", "nn-local", "vezid-local", "vezid-global")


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


def shown(value):
    """A number as the report shows it: three decimals, no "-0.000"."""
    text = "%.3f" % value
    return text[1:] if text == "-0.000" else text


class Page:
    def __init__(self, driver, by):
        self.driver = driver
        self.by = by

    def all(self, selector, within=None):
        return (within or self.driver).find_elements(self.by.CSS_SELECTOR, selector)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def rows(self, table):
        return self.all("#%s tbody tr" % table)

    def headings(self, table):
        return self.all("#%s thead th" % table)

    def column(self, table, name):
        return [h.text for h in self.headings(table)].index(name)

    def values(self, table, at):
        """The full values of a column, in the order shown."""
        return [float(r.find_elements(self.by.TAG_NAME, "td")[at].get_attribute("data-value"))
                for r in self.rows(table)]

    def in_view(self, element):
        return self.js("var r=arguments[0].getBoundingClientRect();"
                       "return r.top>=0&&r.bottom<=window.innerHeight;", element)


def check_sorting(page, table, name, failures):
    """A click on a number heading sorts by the full value, a second the
    other way; each cell shows its value rounded and tells it in full."""
    at = page.column(table, name)
    heading = page.headings(table)[at]
    heading.click()
    up = page.values(table, at)
    if up != sorted(up):
        failures.append("%s: %s not sorted up by full value: %s" % (table, name, up))
    heading.click()
    down = page.values(table, at)
    if down != sorted(down, reverse=True):
        failures.append("%s: %s not sorted down: %s" % (table, name, down))
    for r in page.rows(table):
        cell = r.find_elements(page.by.TAG_NAME, "td")[at]
        value = float(cell.get_attribute("data-value"))
        if cell.text != shown(value) or float(cell.get_attribute("title")) != value:
            failures.append("%s: %s shows %r for %r" % (table, name, cell.text, value))
            break
    return down


def check_point_click(page, section, table, failures):
    """A click on a run's point in the section's scatter figure brings the
    run's row of `table` into view and marks it."""
    points = page.all("#%s figure.vector circle[data-run]" % section)
    if not points:
        failures.append("%s: the scatter figure has no points" % section)
        return
    point = points[-1]
    run = point.get_attribute("data-run")
    title = page.all("title", point)
    if not title or not page.js("return arguments[0].textContent", title[0]).startswith(
            "Run %s" % run):
        failures.append("%s: the point of run %s does not name it" % (section, run))
    row = page.all("#%s tbody tr[data-run='%s']" % (table, run))
    page.js("arguments[0].scrollIntoView({block:'center'})", point)
    if not row or page.in_view(row[0]):
        failures.append("%s: run %s's row was in view before the click" % (section, run))
        return
    point.click()
    if not page.in_view(row[0]) or "pointed" not in row[0].get_attribute("class"):
        failures.append("%s: a click on run %s's point did not bring its row into view"
                        % (section, run))


def check_single(page, expected, failures):
    driver = page.driver
    if driver.title != "Submarining report: Nearest Node Global":
        failures.append("title changed to %r" % driver.title)
    table = "result-table"
    if len(page.rows(table)) != 9:
        failures.append("rows: %d, not 9" % len(page.rows(table)))

    check_sorting(page, table, "Minimal left x distance", failures)
    # Every value of this column shows as "1.000": the order is the full one.
    check_sorting(page, table, "tolerance", failures)
    order = [r.get_attribute("data-run") for r in page.rows(table)]
    by_tolerance = sorted(expected["rows"], key=lambda r: -r["tolerance"])
    if order != [str(r["Simulation number"]) for r in by_tolerance]:
        failures.append("rows by tolerance in the order %s" % order)
    if any(r.find_elements(page.by.TAG_NAME, "td")[page.column(table, "tolerance")].text
           != "1.000" for r in page.rows(table)):
        failures.append("the tolerance column is not shown rounded")

    # The filter shows only the rows that contain its text.
    box = driver.find_element(page.by.ID, "filter")
    box.send_keys("FN")
    visible = [r for r in page.rows(table) if r.is_displayed()]
    with_fn = [c for c in expected["rows"] if "FN" in (
        c["Left classification correct?"], c["Right classfication correct?"])]
    if len(visible) != len(with_fn) or any("FN" not in r.text for r in visible):
        failures.append("filter FN shows %d rows, not %d" % (len(visible), len(with_fn)))
    # FN and FP rows stand out.
    if len(page.all("#result-table tbody tr.miss")) < len(with_fn):
        failures.append("fewer rows marked than with FN")
    box.clear()
    box.send_keys("x")  # clear() sends no input event: type and delete
    box.send_keys("\b")
    if sum(r.is_displayed() for r in page.rows(table)) != 9:
        failures.append("an empty filter hides rows")

    # The superplot a decoded PNG, the scatter plots vector graphics.
    images = page.all("#figures img")
    widths = [page.js("return arguments[0].naturalWidth", i) for i in images]
    if len(images) != 1 or not all(w > 0 for w in widths):
        failures.append("images: natural widths %s" % widths)
    for section in ("figures", "calibration", "parameters"):
        svg = page.all("#%s figure.vector svg" % section)
        if len(svg) != 1 or not page.all("text", svg[0]):
            failures.append("%s: no vector figure with its text as text" % section)
    if len(page.rows("calibration-table")) != 3:
        failures.append("calibration: %d rows" % len(page.rows("calibration-table")))
    # The design's ranking per side; its parameters are result columns.
    ranked = [len(page.rows("parameters-" + side)) for side in ("left", "right")]
    if ranked != [5, 5]:
        failures.append("parameters: %s rows" % ranked)
    check_point_click(page, "figures", table, failures)

    try:
        embedded = page.js("return JSON.parse(document.getElementById('result-data').textContent)")
        if embedded != expected:
            failures.append("the embedded JSON differs from --format json")
    except Exception as e:  # the data element was cut: the JSON does not parse
        failures.append("the embedded JSON: %s" % str(e).splitlines()[0])


def check_every_indicator(page, calibration, expected, failures):
    driver = page.driver
    if driver.title != "Submarining report: every indicator":
        failures.append("every indicator: title %r" % driver.title)
    links = [a.get_attribute("href").split("#")[-1] for a in page.all("#overview nav a")]
    for key in KEYS:
        if key not in links:
            failures.append("no link to %s in %s" % (key, links))
        for part in ("", "-results", "-figures", "-calibration", "-parameters"):
            if len(page.all("section#%s%s" % (key, part))) != 1:
                failures.append("no section %s%s" % (key, part))
        if len(page.rows("result-table-" + key)) != 9:
            failures.append("%s: not 9 result rows" % key)
    # The summary table's numbers are the calibration's and the results'.
    studied = {c["indicator"]: c["sides"] for c in calibration["indicators"]}
    summaries = {e["indicator"]: e["summary"] for e in expected}
    names = {"nn-global": "Nearest Node Global", "nn-local": "Nearest Node Local",
             "vezid-local": "Vezid Local", "vezid-global": "Vezid Global"}
    rows = page.rows("overview-table")
    if len(rows) != 2 * len(KEYS):
        failures.append("overview: %d rows" % len(rows))
    for row in rows:
        key, side = row.get_attribute("data-indicator"), row.get_attribute("data-side")
        cells = row.find_elements(page.by.TAG_NAME, "td")
        s = studied[key][side]
        value = lambda i: float(cells[i].get_attribute("data-value"))
        got = [int(cells[2].text), value(3), float(cells[4].get_attribute("data-low")),
               float(cells[4].get_attribute("data-high")), value(5), value(6), value(7),
               value(8)]
        summary = summaries[names[key]]
        want = [s["runs"], s["auc"], s["auc_interval"][0], s["auc_interval"][1],
                s["best_threshold"], s["risk"]["d50"],
                summary["%s Precision" % side.capitalize()],
                summary["%s Recall" % side.capitalize()]]
        if got != want:
            failures.append("overview %s %s: %s, not %s" % (key, side, got, want))
        if cells[3].text != shown(s["auc"]):
            failures.append("overview %s %s: AUC shown %r" % (key, side, cells[3].text))
    # Each indicator's table sorts, and its points find its rows.
    check_sorting(page, "result-table-nn-local", "Minimal right x distance", failures)
    check_point_click(page, "nn-local-figures", "result-table-nn-local", failures)
    try:
        embedded = page.js("return JSON.parse(document.getElementById('result-data').textContent)")
        if embedded != expected:
            failures.append("every indicator: the embedded JSON differs from --format json")
    except Exception as e:
        failures.append("every indicator: the embedded JSON: %s" % str(e).splitlines()[0])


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
        # A parameter whose values all round to 1.000, in no order.
        design = os.path.join(work, "doe.csv")
        with open(os.path.join(batch, "doe.csv"), encoding="utf-8") as given, \
                open(design, "w", encoding="utf-8", newline="") as out:
            rows = list(csv.reader(given))
            rows[0].append("tolerance")
            for row in rows[1:]:
                row.append("%.5f" % (1 + (int(row[0]) * 4 % 9) * 1e-5))
            csv.writer(out).writerows(rows)
        report = os.path.join(work, "out", "report.html")
        common = [cli, "evaluate", "--parent-dir", batch, "--runs", "1-9", "--key",
                  os.path.join(batch, "model.key"), "--max-time", "1", "--doe", design]
        printed = subprocess.run(
            common + ["--labels", labels, "--report", report, "--format", "json", "--quiet"],
            check=True, capture_output=True, text=True).stdout
        expected = json.loads(printed)
        if [r["Submarining occurence observed on left side"] for r in expected["rows"]][:3] != \
                ["<!--<script>", "No", "a\u2028b\u2029c"]:
            print("FAILED: the hostile labels did not reach the result")
            return 1
        # Every indicator in one report, with the batch's own labels.
        every = os.path.join(work, "out", "every.html")
        calibration = os.path.join(work, "out", "calibration.json")
        times = ["%d=0.01" % run for run in range(1, 10)]
        every_expected = json.loads(subprocess.run(
            common + ["--labels", os.path.join(batch, "labels.csv"), "--indicator", "all",
                      "--pretensioning-time"] + times +
            ["--report", every, "--calibration", calibration, "--format", "json", "--quiet"],
            check=True, capture_output=True, text=True).stdout)
        with open(calibration, encoding="utf-8") as f:
            studied = json.load(f)

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        # Short enough that a figure and its table are not in view at once.
        for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                    "--no-first-run", "--proxy-server=127.0.0.1:9", "--window-size=1200,700",
                    "--user-data-dir=" + os.path.join(work, "profile")):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        started = time.monotonic()
        driver = webdriver.Chrome(service=Service(DRIVER), options=options)
        page = Page(driver, By)
        failures = []
        try:
            driver.get(pathlib.Path(report).as_uri())
            check_single(page, expected, failures)
            check_logs(driver, failures)

            driver.get(pathlib.Path(every).as_uri())
            check_every_indicator(page, studied, every_expected, failures)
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
            if len(page.rows("result-table")) != 8:
                failures.append("comparison rows: %d, not 8" % len(page.rows("result-table")))
            check_sorting(page, "result-table", "Left delta", failures)
            if len(page.all("#figures figure.vector svg")) != 1:
                failures.append("comparison figure missing")
            check_point_click(page, "figures", "result-table", failures)
            try:
                embedded = page.js(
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
