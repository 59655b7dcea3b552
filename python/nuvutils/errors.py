"""The exceptions a failing call raises, one class per kind of failure."""
from __future__ import annotations

from typing import Dict, Optional, Type


class NuvUtilsError(Exception):
    """A call of the library failed.

    ``status`` is the library's status code (negative) and ``message`` its
    error text without the line feed that some texts end with.
    """

    def __init__(self, status: int, message: str) -> None:
        super().__init__(status, message)
        self.status = status
        self.message = message

    def __str__(self) -> str:
        return "%s (status %d)" % (self.message, self.status)


class InvalidPicture(NuvUtilsError):
    """The Targa image or the bitmap is not one the library converts."""


class FileError(NuvUtilsError):
    """A file could not be read or written.

    ``path`` is the file concerned. The library's file services report no text
    of their own; their failures carry the texts that the still-picture file
    conversion uses for the same failures ("Can't Read file", "Can't save file").
    """

    def __init__(self, status: int, message: str, path: Optional[str] = None) -> None:
        super().__init__(status, message)
        self.path = path

    def __str__(self) -> str:
        text = super().__str__()
        return text if self.path is None else "%s: %r" % (text, self.path)


class OutOfMemory(NuvUtilsError):
    """The library's working memory ran out."""


CANT_READ_FILE = "Can't Read file"
CANT_SAVE_FILE = "Can't save file"
# The OSD conversion's -1 leaves the error text as it was.
OSD_OUT_OF_MEMORY = "no memory for the OSD fields"
# The anti-flicker filter's refusal, which the library shows in an error box
# instead of its error text.
ANTI_FLICKER_REFUSAL = "Anti Flickering Filter, support only three byte per pixel(24 bit color)"

_KIND_BY_TEXT: Dict[str, Type[NuvUtilsError]] = {
    "Memory error": OutOfMemory,
    "Error allocating buffer": OutOfMemory,
    "Error allocating TGAbuff": OutOfMemory,
    "ConvertTGA() failed\nUnable to allocate buffer": OutOfMemory,
    "ConvertTGA() failed\nError writing Y file!": OutOfMemory,
    CANT_READ_FILE: FileError,
    CANT_SAVE_FILE: FileError,
    "Error reading image file header": InvalidPicture,
    "ConvertTGA() failed\nStill image error": InvalidPicture,
    ANTI_FLICKER_REFUSAL: InvalidPicture,
    OSD_OUT_OF_MEMORY: OutOfMemory,
}

# Statuses that tell the kind without the text.
_KIND_BY_STATUS: Dict[int, Type[NuvUtilsError]] = {
    -2: InvalidPicture,   # pixel size other than 2, 3 or 4 bytes
    -11: InvalidPicture,  # more than 4 bits per pixel
    -12: InvalidPicture,  # not a bitmap the OSD conversion takes
    -13: InvalidPicture,  # width not a multiple of 16
    -14: InvalidPicture,  # odd height
}


def error_for(status: int, text: str, path: Optional[str] = None) -> NuvUtilsError:
    """The exception for a failed call: its status and its error text."""
    message = text[:-1] if text.endswith("\n") else text
    kind = _KIND_BY_STATUS.get(status) or _KIND_BY_TEXT.get(message, NuvUtilsError)
    if kind is FileError:
        return FileError(status, message, path)
    return kind(status, message)
