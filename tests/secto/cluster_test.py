#!/usr/bin/env python3
"""secto on a real two-node Slurm cluster (tools/slurm-test-cluster), as the manual tells a user:
secto-slurm submits the array and the merge; the merged database equals one plain run (ids,
order, every column's quote(), clip bytes); a task whose node dies (its slurmd, its step and its
secto killed with -9) is requeued on the other node and the merge is still equal; a task that
fails shows as failed, with its reason, in `secto-slurm status`.

Exits 77 (skipped) when the Slurm or munge programs are not installed.
"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

BIN = os.environ["ORVANTA_BIN_DIR"]
FIXTURES = os.path.join(os.environ["ORVANTA_FIXTURE_DIR"], "scenes")
SOURCE = os.environ["ORVANTA_SOURCE_DIR"]
CLUSTER = os.path.join(SOURCE, "tools", "slurm-test-cluster")
SECTO = os.path.join(BIN, "secto")
SECTO_SLURM = os.path.join(BIN, "secto-slurm")
JOB_DEADLINE = 180.0
FINAL_STATES = {"COMPLETED", "FAILED", "CANCELLED", "TIMEOUT", "NODE_FAIL", "OUT_OF_MEMORY",
                "BOOT_FAIL", "DEADLINE", "PREEMPTED"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAILED: {message}", flush=True)
    return condition


def run(arguments, env, **kwargs):
    return subprocess.run(arguments, env=env, capture_output=True, text=True, **kwargs)


def dump(path):
    """Every row in id order, every column as SQLite quotes it, the clip in full."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        names = [row[1] for row in db.execute("pragma table_info('scenes')")]
        quoted = " || '|' || ".join(f'quote("{n}")' for n in names)
        return [row[0] for row in db.execute(f"select {quoted} from scenes order by id")]
    finally:
        db.close()


def jobs_of(output):
    ids = re.findall(r"job (\d+)", output)
    return ids[0], ids[1]


def job_states(job, env):
    """{array task id or "": (state, node, restarts, exit code)} of a job."""
    result = run(["scontrol", "-o", "show", "job", job], env)
    states = {}
    for line in result.stdout.splitlines():
        fields = dict(re.findall(r"(\w+)=(\S*)", line))
        states[fields.get("ArrayTaskId", "")] = (fields.get("JobState"), fields.get("NodeList"),
                                                 int(fields.get("Restarts", "0")),
                                                 fields.get("ExitCode"))
    return states


def wait_for_end(job, env):
    deadline = time.monotonic() + JOB_DEADLINE
    while time.monotonic() < deadline:
        states = job_states(job, env)
        if states and all(s[0] in FINAL_STATES for s in states.values()):
            return states
        time.sleep(0.2)
    check(False, f"job {job} did not end within {JOB_DEADLINE:.0f} s: {job_states(job, env)}")
    return job_states(job, env)


def make_long_source(folder):
    """The joined clips, a 50-second shot that no slice holds whole, a dissolve (as the
    shares' test makes it)."""
    path = os.path.join(folder, "long.mp4")
    subprocess.run(
        ["ffmpeg", "-v", "error", "-y", "-i", os.path.join(FIXTURES, "joined.mp4"), "-f", "lavfi",
         "-i", "testsrc=s=160x120:r=25:d=50", "-i", os.path.join(FIXTURES, "dissolve.mp4"),
         "-filter_complex", "[0:v]setsar=1,format=yuv420p[a];[1:v]setsar=1,format=yuv420p[b];"
         "[2:v]setsar=1,format=yuv420p[c];[a][b][c]concat=n=3:v=1:a=0[v]", "-map", "[v]",
         "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-g", "50", path], check=True)
    return path


def processes_of_node(node):
    """PIDs of the processes a node's slurmd started (its steps' environment names the node),
    with their command names."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{entry}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if f"SLURMD_NODENAME={node}".encode() in environ:
            found.append((int(entry), comm))
    return found


def step_daemons_of(pids):
    parents = set()
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{parent}/cmdline", "rb") as f:
                if f.read().startswith(b"slurmstepd"):
                    parents.add(parent)
        except (OSError, ValueError, IndexError):
            pass
    return parents


def main():
    missing = [p for p in ["slurmctld", "slurmd", "sbatch", "munged"]
               if not any(os.access(os.path.join(d, p), os.X_OK)
                          for d in ["/usr/sbin", "/usr/bin", "/sbin", "/bin"])]
    if missing:
        print(f"SKIPPED: {', '.join(missing)} not installed (./scripts/install-deps installs "
              "slurmctld, slurmd, slurm-client and munge)")
        return 77
    work = tempfile.mkdtemp(prefix="secto-cluster-")
    cluster = os.path.join(work, "cluster")
    os.makedirs(cluster)
    started = time.monotonic()
    up = run([sys.executable, CLUSTER, "start", cluster], os.environ)
    if up.returncode != 0:
        print(up.stdout, up.stderr)
        return 1
    print(f"cluster up in {time.monotonic() - started:.1f} s", flush=True)
    values = dict(line.split("=", 1) for line in up.stdout.split())
    env = dict(os.environ, SLURM_CONF=values["SLURM_CONF"])
    try:
        scenarios(work, env, values)
    except Exception:
        traceback.print_exc()
        failures.append("an exception")
    finally:
        stopping = time.monotonic()
        run([sys.executable, CLUSTER, "stop", cluster], os.environ)
        print(f"cluster stopped in {time.monotonic() - stopping:.1f} s", flush=True)
    if failures:
        print(f"{len(failures)} failures; the cluster's logs and the databases are in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("all passed")
    return 0


def scenarios(work, env, pids):
    videos = [os.path.join(FIXTURES, name) for name in
              ["joined.mp4", "dissolve.mp4", "fade.mp4", "flash.mp4", "pan.mp4", "drift.mp4",
               "VID_20191220_170832.mp4", "rotated.mp4", "utc.mp4", "plain.ogv", "offset.mov"]]
    videos.insert(1, make_long_source(work))
    listed = os.path.join(work, "videos.txt")
    with open(listed, "w") as f:
        f.write("# a dozen videos\n" + "\n".join(videos) + "\n")
    rules = ["--max-length", "20"]

    one = os.path.join(work, "one.db")
    t = time.monotonic()
    plain = run([SECTO, "--jobs", "2", *rules, one, "--from", listed], env)
    print(f"one plain run: {time.monotonic() - t:.1f} s", flush=True)
    if not check(plain.returncode == 0, f"the plain run: {plain.returncode} {plain.stderr}"):
        return
    expected = dump(one)
    check(len(expected) > 30, f"the plain run made only {len(expected)} scenes")

    # The documented command: the array and the merge; long videos shared in slices.
    database = os.path.join(work, "archive.db")
    t = time.monotonic()
    submitted = run([SECTO_SLURM, "--tasks", "4", "--slice-length", "20", *rules, database,
                     listed], env)
    if not check(submitted.returncode == 0, f"secto-slurm: {submitted.stderr}"):
        return
    array, merge = jobs_of(submitted.stdout)
    tasks = wait_for_end(array, env)
    merged = wait_for_end(merge, env)
    print(f"array and merge on the cluster: {time.monotonic() - t:.1f} s", flush=True)
    check(len(tasks) == 4 and all(s[0] == "COMPLETED" for s in tasks.values()),
          f"the tasks: {tasks}")
    check(merged[""][0] == "COMPLETED", f"the merge: {merged}")
    check(len({s[1] for s in tasks.values()}) == 2, f"the tasks ran on one node only: {tasks}")
    check(dump(database) == expected, "the merged database differs from one run")
    status = run([SECTO_SLURM, "status", array], env)
    check(status.returncode == 0 and "no task" in status.stdout and
          f"merge: job {merge} COMPLETED" in status.stdout,
          f"status of a good array: {status.stdout}")

    # A node dies in the middle of its task: requeued on the other node, merged all the same.
    database = os.path.join(work, "node-died.db")
    submitted = run([SECTO_SLURM, "--tasks", "2", *rules, database, listed], env)
    array, merge = jobs_of(submitted.stdout)
    parts = database + ".parts"
    victim = None
    deadline = time.monotonic() + JOB_DEADLINE
    while victim is None and time.monotonic() < deadline:
        for task, (state, node, _, _) in job_states(array, env).items():
            out = os.path.join(parts, f"task-{task}.out")
            if state == "RUNNING" and node == "n1" and os.path.exists(out) and \
                    "status=added" in open(out).read():
                victim = task
        time.sleep(0.02)
    if not check(victim is not None, "no task was seen writing on n1"):
        return
    on_n1 = processes_of_node("n1")
    sectos = [pid for pid, comm in on_n1 if comm == "secto"]
    check(sectos, f"no secto running on n1: {on_n1}")
    steps = step_daemons_of([pid for pid, _ in on_n1])
    for pid in [int(pids["slurmd.n1"]), *steps, *sectos]:
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
    t = time.monotonic()
    tasks = wait_for_end(array, env)
    merged = wait_for_end(merge, env)
    print(f"after the node died: the array and the merge ended in {time.monotonic() - t:.1f} s",
          flush=True)
    state, node, restarts, _ = tasks.get(victim, (None, None, 0, None))
    check(state == "COMPLETED" and node == "n2" and restarts >= 1,
          f"task {victim} was not requeued and run on n2: {tasks}")
    check(merged[""][0] == "COMPLETED", f"the merge after the node died: {merged}")
    check(dump(database) == expected, "the merge after a node died differs from one run")

    # A task that fails: a damaged video in its share.
    broken = os.path.join(work, "broken.txt")
    damaged = os.path.join(FIXTURES, "damaged.mp4")
    with open(broken, "w") as f:
        f.write("\n".join([os.path.join(FIXTURES, "flash.mp4"), damaged,
                           os.path.join(FIXTURES, "rotated.mp4")]) + "\n")
    database = os.path.join(work, "broken.db")
    submitted = run([SECTO_SLURM, "--tasks", "2", database, broken], env)
    array, merge = jobs_of(submitted.stdout)
    tasks = wait_for_end(array, env)
    merged = wait_for_end(merge, env)
    check(tasks.get("1", ("",))[0] == "FAILED" and tasks["1"][3] == "4:0",
          f"the task with the damaged video: {tasks}")
    check(tasks.get("0", ("",))[0] == "COMPLETED", f"the good task: {tasks}")
    status = run([SECTO_SLURM, "status", array], env)
    print(status.stdout, flush=True)
    check(status.returncode == 1, "status of a failed array did not fail")
    check(f"task 1: FAILED, exit status 4" in status.stdout, "status names no failed task")
    check(damaged in status.stdout, "status does not name the damaged video")
    check(f"scontrol requeue {array}_1" in status.stdout, "status tells no re-run")
    check(merged[""][0] == "COMPLETED" and len(dump(database)) > 0,
          f"the merge after a failed task: {merged}")


if __name__ == "__main__":
    sys.exit(main())
