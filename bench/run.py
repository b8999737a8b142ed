"""Measures both libraries under Wine and prints each figure beside its goal."""

import json
import statistics
import subprocess
import tempfile
import threading
import time
from pathlib import Path

from support import wine
from support.collector import Answer, Collector

# In units: one uncontended SRW lock and unlock around one QueryPerformanceCounter.
CALL_GOALS = {
    "increment_histogram_metric": 0.5,
    "increment_summarized_metric": 1.0,
    "increment_high_frequency_event": 1.5,
    "add_instant_event": 2.5,
    "add_instant_event, 1000 stored in a batch": 2.2,
    "add_instant_event, 20000 stored in a batch": None,
    "increment_histogram_metric_with_package_name": 4.0,
}
SIZE_GOALS = {"tallyhost.dll": 8, "faultwarden.dll": 3, "faultbay_handler.exe": None}
MEGABYTE = 1e6
ROUNDS = 9


def report(what, value, unit, at_most=None, at_least=None):
    verdict = ""
    if at_most is not None:
        verdict = f"at most {at_most}" + ("" if value <= at_most else "  MISSED")
    if at_least is not None:
        verdict = f"at least {at_least:.2f}" + ("" if value >= at_least else "  MISSED")
    print(f"{what:58}{value:10.2f} {unit:7}{verdict}", flush=True)


def output_of(program, *arguments, env=None):
    result = wine.run(program, *arguments, env=env)
    if result.returncode != 0:
        raise RuntimeError(f"{program} failed:\n{result.stderr}")
    return result.stdout


def ask(probe, command):
    probe.write_line(command)
    return [int(word) for word in probe.read_line().split() if word not in ("started", "exported")]


def calls(collector, env):
    output = output_of(
        "recording_benchmark.exe",
        "--benchmark_format=json",
        "--benchmark_repetitions=21",
        "--benchmark_enable_random_interleaving",
        env=env,
    )
    nanoseconds = {
        run["name"].split("/")[0]: run["real_time"]
        for run in json.loads(output)["benchmarks"]
        if run.get("aggregate_name") == "median"
    }
    report("the unit", nanoseconds["unit"], "ns")
    for name, goal in CALL_GOALS.items():
        report(name, nanoseconds[name] / nanoseconds["unit"], "units", at_most=goal)
    # For several threads the library reports the time per call of all of them together.
    rate = nanoseconds["increment_high_frequency_event"] / nanoseconds["four_threads_counting"]
    report("four threads on one counter, total rate against one", rate, "times", at_least=1 / 3)


def slowest_calls(collector, env):
    idle, stalled = [], []
    with wine.Process("recorder_probe.exe", env=env) as probe:
        for _ in range(ROUNDS):
            # Both start on a queue that an export has just emptied, whose entries are made anew.
            ask(probe, "export_and_wait")
            idle.append(ask(probe, "latency"))
            answer = Answer(stall=threading.Event())
            collector.answers.append(answer)
            arrived = len(collector.requests)
            ask(probe, "export")
            collector.wait_for(arrived + 1)
            stalled.append(ask(probe, "latency"))
            answer.stall.set()
    for index, name in enumerate(("99.99th percentile call", "slowest call")):
        for state, rounds in (("no upload", idle), ("upload stalled", stalled)):
            report(f"{name}, {state}", statistics.median(r[index] for r in rounds) / 1000, "us")


def memory(collector, env):
    with wine.Process("recorder_probe.exe", env=env) as probe:
        (folded,) = ask(probe, "fold")
        report("growth over ten million folded calls", folded / MEGABYTE, "MB", at_most=1)
        for command, which in (("queue", "of 100 codes"), ("queue_worst_case", "all stored")):
            peak, kept = ask(probe, command)
            report(f"peak growth for a million events, {which}", peak / MEGABYTE, "MB", at_most=256)
            report("  and after their export", kept / MEGABYTE, "MB")


def loading(collector, env):
    for dll in ("tallyhost.dll", "faultwarden.dll"):
        times = [float(output_of("load_probe.exe", dll)) for _ in range(ROUNDS)]
        report(f"loading {dll}", statistics.median(times), "ms")


def crashing(collector, env):
    times = []
    for _ in range(ROUNDS):
        with wine.Process("crash_probe.exe", env=env) as probe:
            probe.read_line()
            arrived = len(collector.requests)
            start = time.perf_counter()
            probe.write_line("crash")
            # The handler ends the process once the dump is filed. A wait with a limit would poll.
            probe.wait(seconds=None)
            times.append(time.perf_counter() - start)
            collector.wait_for(arrived + 1)
    report("from a crash to the finished dump", statistics.median(times) * 1000, "ms")


def sizes(collector, env):
    with tempfile.TemporaryDirectory() as folder:
        for name, goal in SIZE_GOALS.items():
            stripped = Path(folder, name)
            subprocess.check_call(["x86_64-w64-mingw32-strip", "-o", stripped, wine.BIN_DIR / name])
            report(f"{name}, stripped", stripped.stat().st_size / MEGABYTE, "MB", at_most=goal)


if __name__ == "__main__":
    with wine.running(), Collector() as collector:
        for measure in (calls, slowest_calls, memory, loading, crashing, sizes):
            measure(collector, collector.settings)
