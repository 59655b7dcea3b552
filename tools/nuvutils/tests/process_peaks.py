"""The peak resident memory of a process tree, for the tool's memory tests
and its memory benchmark (bench/decode_memory.sh)."""
import os
import subprocess
import time


class ProcessPeaks:
    """The peak resident memory (VmHWM) of a process and of every process
    below it, sampled from /proc while it runs."""

    def __init__(self, arguments, **options):
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        **options)
        self.peaks = {}

    def _below(self, pid):
        found = []
        try:
            for task in os.listdir("/proc/%d/task" % pid):
                with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                    found += [int(child) for child in f.read().split()]
        except OSError:
            pass
        return found

    def _peak(self, pid):
        try:
            with open("/proc/%d/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1]) << 10
        except OSError:
            pass
        return 0

    def wait(self, timeout=120):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            pids = [self.process.pid]
            while pids:
                pid = pids.pop()
                self.peaks[pid] = max(self.peaks.get(pid, 0), self._peak(pid))
                pids += self._below(pid)
            time.sleep(0.005)
        out, err = self.process.communicate(timeout=max(1, deadline - time.monotonic()))
        return subprocess.CompletedProcess(self.process.args, self.process.returncode, out, err)

    def tool_mib(self):
        return self.peaks.get(self.process.pid, 0) >> 20

    def workers_mib(self):
        return max([peak for pid, peak in self.peaks.items() if pid != self.process.pid] or [0]) >> 20
