#!/usr/bin/env python3
"""Independent checks of the exports, with Python's own readers and real clients:

    exports_check.py make-hostile DB SOURCE CLIP   a scene database of hostile texts
    exports_check.py check-csv DB CSV RATE         the CSV against what sqlite3 reads from DB
    exports_check.py check-edl DB EDL RATE         the EDL's events against the scenes of DB
    exports_check.py play VIDEO SECONDS            plays VIDEO in headless Chromium to its end

Each prints what it found wrong and ends with 1, or ends with 0.
"""
import csv
import io
import math
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

TEXT_COLUMNS = ["id", "title", "file", "date", "time", "location", "persons", "priority",
                "description"]
NUMBER_COLUMNS = {"position_seconds": "position", "duration_seconds": "duration",
                  "latitude": "latitude", "longitude": "longitude"}

HOSTILE = [
    'Rosa\'s "big" day, and more', "=1+1", "+SUM(A1:A3)", "-2+3", "@cmd|' /C calc'!A0",
    "'=HYPERLINK(\"x\")", "Line\nbreak", "CR\r\nLF\r\n", "A<B & C>D", "]]></entry></mlt>",
    "tab\there", "Ünïcödé 雪 😀", ",", '"', "", "  spaces  ", "semi;colon", "'", "-",
]


def make_hostile(db_path, source, clip):
    if os.path.exists(db_path):
        os.remove(db_path)
    blob = open(clip, "rb").read()
    db = sqlite3.connect(db_path)
    db.execute("""create table scenes (id integer primary key, scene text, priority text,
        date text, time text, title text, location text, latitude, longitude, persons text,
        description text, file text, position text, duration text, video blob)""")
    coords = [(52.520008, 13.404954), ("-33.8688", "151.2093"), ("48,137154", "11,576124"),
              (None, None), (0.0, -0.5), ("=1", "@2")]
    positions = [("1.5", "2.0"), (3.25, 1.0), (7, "0.8"), ("2,5", "1,25"), ("10.04", "1.96")]
    for i, text in enumerate(HOSTILE):
        lat, lon = coords[i % len(coords)]
        pos, dur = positions[i % len(positions)]
        priority = [3, "-1", "=2", 2.5, None][i % 5]
        db.execute("insert into scenes values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", (
            i + 1, "scene " + text, priority, "2024-03-%02d" % (1 + i), "10:%02d:00" % i, text,
            HOSTILE[(i + 3) % len(HOSTILE)], lat, lon, HOSTILE[(i + 5) % len(HOSTILE)],
            "Description: " + HOSTILE[(i + 7) % len(HOSTILE)] + "\r\nsecond line",
            source if i % 4 else source + "\n" + text, pos, dur, blob if i % 3 else None))
    db.commit()
    db.close()


def as_text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return repr(value)
    return str(value)


def as_number(value):
    if value is None:
        return None
    if isinstance(value, (int, float)):
        return float(value)
    text = value.strip()
    if "." not in text and text.count(",") == 1:
        text = text.replace(",", ".")
    try:
        return float(text)
    except ValueError:
        return None


def unguard(text):
    """Undoes the export's formula mark: one leading apostrophe before apostrophes and a sign."""
    stripped = text.lstrip("'")
    if text.startswith("'") and stripped[:1] in ("=", "+", "-", "@"):
        return text[1:]
    return text


def half_up(x):
    """Rounds halves away from zero, as frame numbers are counted (Python's round goes to even)."""
    return int(math.floor(x + 0.5))


def clock(seconds):
    ms = half_up(max(0.0, seconds) * 1000)
    return "%02d:%02d:%02d.%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def check_csv(db_path, csv_path, rate):
    rate = float(rate)
    db = sqlite3.connect(db_path)
    db.row_factory = sqlite3.Row
    rows = db.execute("select * from scenes order by rowid").fetchall()
    with open(csv_path, newline="", encoding="utf-8") as f:
        raw = f.read()
    problems = []
    if not raw.endswith("\r\n"):
        problems.append("the last line does not end with CRLF")
    table = list(csv.reader(io.StringIO(raw, newline="")))
    header, body = table[0], table[1:]
    columns = ["id", "title", "file", "position_seconds", "duration_seconds", "start_timecode",
               "end_timecode", "start_frame", "end_frame", "date", "time", "latitude", "longitude",
               "location", "persons", "priority", "description"]
    if header != columns:
        return problems + ["the header is %r, expected %r" % (header, columns)]
    if len(body) != len(rows):
        problems.append("%d rows in the CSV, %d in the database" % (len(body), len(rows)))
    for number, (row, cells) in enumerate(zip(rows, body), start=2):
        if len(cells) != len(header):
            problems.append("row %d: %d cells for %d columns" % (number, len(cells), len(header)))
            continue
        got = dict(zip(header, cells))
        for column in TEXT_COLUMNS:
            cell = got[column]
            if cell[:1] in ("=", "+", "-", "@"):
                problems.append("row %d %s: %r would be a formula" % (number, column, cell))
            if unguard(cell) != as_text(row[column]):
                problems.append("row %d %s: %r, the database has %r"
                                % (number, column, unguard(cell), as_text(row[column])))
        for column, field in NUMBER_COLUMNS.items():
            want = as_number(row[field])
            cell = got[column]
            value = float(cell) if cell else None
            if field in ("latitude", "longitude") and want is None:
                if cell:
                    problems.append("row %d %s: %r for no number" % (number, column, cell))
                continue
            if value != (want if want is not None else 0.0):
                problems.append("row %d %s: %r, the database has %r"
                                % (number, column, cell, row[field]))
        start = as_number(row["position"]) or 0.0
        end = start + (as_number(row["duration"]) or 0.0)
        expected = {"start_timecode": clock(start), "end_timecode": clock(end),
                    "start_frame": str(half_up(start * rate)), "end_frame": str(half_up(end * rate))}
        for column, want in expected.items():
            if got[column] != want:
                problems.append("row %d %s: %r, expected %r" % (number, column, got[column], want))
    return problems


EVENT = re.compile(r"^(\d{3,})  (.{8}) (.{5}) (.{8}) (\d\d:\d\d:\d\d:\d\d) (\d\d:\d\d:\d\d:\d\d) "
                   r"(\d\d:\d\d:\d\d:\d\d) (\d\d:\d\d:\d\d:\d\d)$")


def frames(tc, base):
    h, m, s, f = (int(x) for x in tc.split(":"))
    if f >= base or m >= 60 or s >= 60:
        raise ValueError(tc)
    return ((h * 60 + m) * 60 + s) * base + f


def check_edl(db_path, edl_path, rate):
    rate = float(rate)
    base = round(rate)
    db = sqlite3.connect(db_path)
    rows = db.execute("select id, title, file, position, duration from scenes order by rowid").fetchall()
    data = open(edl_path, "rb").read().decode("utf-8")
    problems = []
    lines = data.split("\r\n")
    if not lines[0].startswith("TITLE: ") or lines[1] != "FCM: NON-DROP FRAME":
        problems.append("no TITLE and FCM lines at the top")
    events = []
    for n, line in enumerate(lines[2:], start=3):
        if not line:
            continue
        m = EVENT.match(line)
        if m:
            reel, channels, transition = m.group(2).strip(), m.group(3).strip(), m.group(4).strip()
            if not reel or " " in reel or channels not in ("V", "A", "AA", "B", "AA/V") or transition != "C":
                problems.append("line %d: not an event of the layout: %r" % (n, line))
            events.append({"number": int(m.group(1)), "tc": [m.group(i) for i in range(5, 9)],
                           "comments": []})
        elif line.startswith("* ") and events:
            events[-1]["comments"].append(line[2:])
        else:
            problems.append("line %d is neither an event nor a comment: %r" % (n, line))
    scenes = []
    for scene_id, title, file, position, duration in rows:
        start = as_number(position) or 0.0
        first, end = half_up(start * rate), half_up((start + (as_number(duration) or 0.0)) * rate)
        if end > first:
            scenes.append((scene_id, title, file, first, end))
    if len(events) != len(scenes):
        problems.append("%d events for %d scenes" % (len(events), len(scenes)))
    record = base * 3600
    for k, (event, scene) in enumerate(zip(events, scenes), start=1):
        scene_id, title, file, first, end = scene
        src_in, src_out, rec_in, rec_out = (frames(tc, base) for tc in event["tc"])
        if event["number"] != k:
            problems.append("event %d numbered %d" % (k, event["number"]))
        if (src_in, src_out) != (first, end):
            problems.append("event %d: source %d..%d, the scene is %d..%d" % (k, src_in, src_out, first, end))
        if rec_in != record or rec_out - rec_in != src_out - src_in:
            problems.append("event %d: record %d..%d does not follow on at %d" % (k, rec_in, rec_out, record))
        record = rec_out
        one_line = lambda t: t.replace("\r\n", " ").replace("\r", " ").replace("\n", " ")
        name = one_line(re.split(r"[/\\]", file)[-1])
        wanted = ["FROM CLIP NAME: " + name, "SOURCE FILE: " + one_line(file),
                  "COMMENT: " + one_line("%s %s" % (scene_id, title))]
        if event["comments"] != wanted:
            problems.append("event %d comments %r, expected %r" % (k, event["comments"], wanted))
    return problems


def play(video, seconds):
    """Plays the video muted in headless Chromium and waits for its end, on the page's words."""
    seconds = float(seconds)
    folder = tempfile.mkdtemp(prefix="orvanta-play-")
    try:
        shutil.copy(video, os.path.join(folder, "video" + os.path.splitext(video)[1]))
        page = os.path.join(folder, "page.html")
        with open(page, "w") as f:
            f.write("""<!doctype html><html><body><video id="v" muted autoplay playsinline
src="video%s"></video><script>
const v = document.getElementById('v');
for (const e of ['loadedmetadata', 'playing', 'ended', 'error'])
  v.addEventListener(e, () => console.log('video-event ' + e + ' ' + v.currentTime + ' ' +
    v.duration + ' ' + v.videoWidth + 'x' + v.videoHeight + (v.error ? ' code ' + v.error.code : '')));
</script></body></html>""" % os.path.splitext(video)[1])
        command = ["chromium", "--headless", "--disable-gpu", "--autoplay-policy=no-user-gesture-required",
                   "--enable-logging=stderr", "--v=0", "--user-data-dir=" + os.path.join(folder, "profile"),
                   "--no-first-run", "file://" + page]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium refuses its sandbox to root
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        seen = []
        deadline = time.monotonic() + 90 + seconds
        try:
            os.set_blocking(child.stderr.fileno(), False)
            buffer = ""
            while time.monotonic() < deadline and not any(e in ("ended", "error") for e, _ in seen):
                chunk = child.stderr.read()
                if chunk:
                    buffer += chunk.decode("utf-8", "replace")
                    *complete, buffer = buffer.split("\n")
                    for line in complete:
                        m = re.search(r'"video-event (\w+) ([^"]*)"', line)
                        if m:
                            seen.append((m.group(1), m.group(2)))
                elif child.poll() is not None:
                    break
                else:
                    time.sleep(0.05)
        finally:
            child.kill()
            child.wait()
        events = [e for e, _ in seen]
        print(" ".join("%s(%s)" % pair for pair in seen))
        if "error" in events or not {"loadedmetadata", "playing", "ended"} <= set(events):
            return ["Chromium did not play %s to its end: %s" % (video, seen)]
        return []
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "make-hostile":
        make_hostile(*args)
        return 0
    problems = {"check-csv": check_csv, "check-edl": check_edl, "play": play}[command](*args)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
