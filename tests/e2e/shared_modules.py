"""The tests' modules shared beyond this folder (templates.py, pe.py in tests/), made importable
here: the end-to-end scripts run from this folder, which Python puts on the path by itself. The one
place that edits the path; import it before them."""

import sys
from pathlib import Path

_TESTS = str(Path(__file__).resolve().parents[1])
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)
