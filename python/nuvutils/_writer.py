"""A file-like target for Pillow's encoders that fills a buffer in place."""
from __future__ import annotations


class BufferWriter:
    """Writes the encoder's blocks one after another into buffer from start."""

    def __init__(self, buffer: bytearray, start: int) -> None:
        self._view = memoryview(buffer)
        self._position = start

    def write(self, block: bytes) -> int:
        end = self._position + len(block)
        if end > len(self._view):
            raise ValueError("the encoder wrote more than the picture holds")
        self._view[self._position:end] = block
        self._position = end
        return len(block)

    def check_full(self) -> None:
        if self._position != len(self._view):
            raise ValueError("the encoder wrote %d bytes short of the picture"
                             % (len(self._view) - self._position))
        self._view.release()
