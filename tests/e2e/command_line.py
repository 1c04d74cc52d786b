"""The end-to-end tests' command line: the build folder and the kind of prefix they run in, a host
on them, and the entry point that reads them and runs the calling script's tests."""

import argparse
import sys
import unittest
from pathlib import Path

import winehost
from winehost import WineHost

BUILD = None  # set by main() from --build
ARCH = "win32"  # the kind of prefix, set by main() from --arch

# Why a case of the 95 family does not run in a 64-bit prefix.
NO_95_FAMILY_IN_64_BITS = "64-bit Windows is of the NT family alone"


def new_host(**options):
    """A host on the build folder, in a prefix of the kind the tests run in; not started."""
    return WineHost(BUILD, arch=ARCH, **options)


def main(build_help):
    """Runs the calling script's tests on the build folder given with --build, in prefixes of the
    kind given with --arch."""
    global BUILD, ARCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help=build_help)
    parser.add_argument("--arch", choices=winehost.ARCHES, default=winehost.default_arch(),
                        help="32-bit or 64-bit Windows prefixes (default %(default)s)")
    args, rest = parser.parse_known_args()
    BUILD = Path(args.build).resolve()
    ARCH = args.arch
    unittest.main(module="__main__", argv=[sys.argv[0]] + rest, verbosity=2)
