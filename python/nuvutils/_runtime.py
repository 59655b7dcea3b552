"""The library this package runs on, loaded once at import."""
from ._calls import Calls
from ._library import load

library, library_path = load()
calls = Calls(library)
