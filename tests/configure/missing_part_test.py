#!/usr/bin/env python3
"""Configures copies of the source tree with one listed file removed and checks that each
configure fails and names the missing file; an untouched copy must configure.

Usage: missing_part_test.py CMAKE GENERATOR SOURCE_DIR CLANGXX
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

# (removed file or None for the untouched copy, whether the fuzz build is configured)
CASES = [
    (None, False),
    (None, True),
    ("tests/data/history/churn_test.cpp", False),
    ("tests/history.cmake", False),
    ("src/util/utf8.cpp", False),
    ("src/data/stats.cmake", False),
    ("cotal/walk.cmake", False),
    ("fuzz/glob_fuzzer.cpp", True),
]


def copy_tree(source, target):
    # The build folders and Git's own data are not sources; everything else is copied as is.
    def skipped(folder, names):
        if os.path.samefile(folder, source):
            return [n for n in names if n == ".git" or n.startswith("build")]
        return []
    shutil.copytree(source, target, ignore=skipped, symlinks=True)


def configure(cmake, generator, clangxx, tree, fuzz):
    args = [cmake, "-S", tree, "-B", os.path.join(tree, "build"), "-G", generator]
    if fuzz:
        args += ["-DREPOGLIM_FUZZ=ON", "-DCMAKE_CXX_COMPILER=" + clangxx,
                 "-DCMAKE_C_COMPILER=" + clangxx.replace("clang++", "clang")]
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return run.returncode, run.stdout


def check(cmake, generator, source, clangxx, work, index, case):
    removed, fuzz = case
    tree = os.path.join(work, str(index))
    copy_tree(source, tree)
    what = "the fuzz build" if fuzz else "the build"
    if removed is None:
        status, output = configure(cmake, generator, clangxx, tree, fuzz)
        return None if status == 0 else f"{what} of the untouched copy failed:\n{output}"
    os.remove(os.path.join(tree, removed))
    status, output = configure(cmake, generator, clangxx, tree, fuzz)
    if status == 0:
        return f"{what} without {removed} configured"
    name = os.path.basename(removed)
    if "CMake Error" not in output or name not in output:
        return f"{what} without {removed} failed without naming {name}:\n{output}"
    return None


def main():
    cmake, generator, source, clangxx = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = [pool.submit(check, cmake, generator, source, clangxx, work, i, case)
                       for i, case in enumerate(CASES)]
            failures = [f.result() for f in futures if f.result() is not None]
    for failure in failures:
        print(failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} configures as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
