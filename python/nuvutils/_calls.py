"""Calls into the library from many threads: each failure with its own error
text, each progress report to the callback of the call that made it.

The library keeps one error text and one progress callback for the whole
process. Conversions run at the same time (ctypes releases the GIL around each
call), so a failing call may find its text replaced by another call's. The
gate below lets calls run together and counts them: a failing call that ran
with no other call beside it reads the text at once; one that overlapped
another is made again with every other call held back, and reads the text then.
Failures are rare and the inputs are the caller's, so the second run gives the
same result as the first.

The progress callback is installed while at least one call asks for progress.
It reports to the sink of the converting thread, so every call hears only its
own rows.
"""
from __future__ import annotations

import ctypes
import threading
from contextlib import contextmanager
from typing import Callable, Iterator, Optional, Tuple

from ._library import PROGRESS_CALLBACK

ProgressFunction = Callable[[int], object]

# The library's error text is 1000 bytes, its terminator included.
_ERROR_TEXT_SIZE = 1000


class ProgressSink:
    """Passes one call's reports to its callback and keeps what that raised."""

    def __init__(self, callback: ProgressFunction) -> None:
        self.callback = callback
        self.error: Optional[BaseException] = None
        self.muted = False

    def report(self, percent: int) -> None:
        # After the first exception the callback is not called again: the
        # library carries on, and the exception is raised once it returns.
        if self.muted or self.error is not None:
            return
        try:
            self.callback(percent)
        except BaseException as error:  # raised again after the call
            self.error = error


class Calls:
    """The gate and the progress dispatch over one loaded library."""

    def __init__(self, library: ctypes.CDLL) -> None:
        self._library = library
        self._condition = threading.Condition(threading.Lock())
        self._running = 0
        self._started = 0
        self._alone_waiting = 0
        self._alone = False
        self._thread = threading.local()
        self._progress_users = 0
        self._progress_lock = threading.Lock()
        self._callback = PROGRESS_CALLBACK(self._report)

    def error_text(self) -> str:
        text = ctypes.create_string_buffer(_ERROR_TEXT_SIZE)
        self._library.nuvUtilsPrintErr(text, _ERROR_TEXT_SIZE - 1)
        return text.value.decode("utf-8", "replace")

    def run(self, attempt: Callable[[], int], failure: Callable[[int, str], BaseException],
            progress: Optional[ProgressFunction] = None) -> None:
        """Runs attempt, a call of an export that sets the error text when it
        fails. A failure raises failure(status, text). An exception of the
        progress callback is raised once the call returns; when the call failed
        as well, it becomes the context of the failure's exception."""
        if progress is None:
            sink = None
            status, text = self._gated(attempt, sink)
        else:
            sink = ProgressSink(progress)
            with self._reporting(sink):
                status, text = self._gated(attempt, sink)
        callback_error = sink.error if sink is not None else None
        if status != 0:
            error = failure(status, text)
            error.__context__ = callback_error
            raise error
        if callback_error is not None:
            raise callback_error

    # --- the gate ---------------------------------------------------------
    def _gated(self, attempt: Callable[[], int],
               sink: Optional[ProgressSink]) -> Tuple[int, str]:
        nested = getattr(self._thread, "depth", 0) > 0
        with self._condition:
            # A call made from a progress callback must not wait for the
            # call around it to end.
            while not nested and (self._alone or self._alone_waiting):
                self._condition.wait()
            was_alone = self._running == 0
            self._running += 1
            self._started += 1
            ticket = self._started
        status = 0
        text: Optional[str] = None
        self._thread.depth = getattr(self._thread, "depth", 0) + 1
        try:
            status = attempt()
        finally:
            self._thread.depth -= 1
            with self._condition:
                self._running -= 1
                if status != 0 and was_alone and self._started == ticket:
                    text = self.error_text()
                if self._running == 0 and self._alone_waiting:
                    self._condition.notify_all()
        if status == 0 or text is not None:
            return status, text or ""
        if nested:
            # The call around it holds the gate; its text is the best there is.
            return status, self.error_text()
        return self._alone_run(attempt, sink)

    def _alone_run(self, attempt: Callable[[], int],
                   sink: Optional[ProgressSink]) -> Tuple[int, str]:
        with self._condition:
            self._alone_waiting += 1
            while self._alone or self._running:
                self._condition.wait()
            self._alone_waiting -= 1
            self._alone = True
        if sink is not None:
            sink.muted = True  # its rows were reported by the first run
        try:
            status = attempt()
            text = self.error_text() if status != 0 else ""
        finally:
            with self._condition:
                self._alone = False
                self._condition.notify_all()
        return status, text

    # --- progress ---------------------------------------------------------
    def _report(self, percent: int) -> None:
        sink = getattr(self._thread, "sink", None)
        if sink is not None:
            sink.report(percent)

    @contextmanager
    def _reporting(self, sink: ProgressSink) -> Iterator[None]:
        with self._progress_lock:
            self._progress_users += 1
            if self._progress_users == 1:
                self._library.SetProgressCallback(self._callback)
        outer = getattr(self._thread, "sink", None)
        self._thread.sink = sink
        try:
            yield
        finally:
            self._thread.sink = outer
            with self._progress_lock:
                self._progress_users -= 1
                if self._progress_users == 0:
                    self._library.SetProgressCallback(PROGRESS_CALLBACK())
