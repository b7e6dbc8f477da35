# What the link-level CI checks (tools/file-reads, file-writes, widget-limits,
# standard-streams) share: the tree's root, the program objects of a build they
# read, and the scratch object each guard's self-test plants its forms in.
import os
import re
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
QUARIM_FOLDERS = ['admin', 'mysqlaccess', 'importplugin']
# Tests, benchmarks, fuzz targets and demos are no program's.
NOT_PROGRAMS = {'tests', 'testsupport', 'bench', 'fuzz', 'demo', 'Testing'}


def program_objects(build):
    """The object files of the programs' targets: no test's, benchmark's or demo's."""
    objects = []
    for here, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in NOT_PROGRAMS and not d.startswith('tests_')]
        objects += [os.path.relpath(os.path.join(here, f), build) for f in files
                    if f.endswith('.o') and not _of_tests(here, f)]
    return sorted(objects)


def _of_tests(here, name):
    """A unity batch of a target built only from tests' sources (a test plug-in)."""
    m = re.match(r'(.*)/CMakeFiles/[^/]+\.dir/([^/]+_batches)$', here)
    batch = m and os.path.join(m.group(1), m.group(2), name[:-len('.o')])
    if not batch or not os.path.exists(batch):
        return False
    with open(batch, encoding='utf-8', errors='replace') as f:
        included = re.findall(r'#include\s+"([^"]+)"', f.read())
    return bool(included) and all(NOT_PROGRAMS & set(p.split('/')) for p in included)


def compile_plants(code, packages, work):
    """Compiles code into a scratch target's object under work."""
    flags = subprocess.run(['pkg-config', '--cflags'] + packages, capture_output=True, text=True, check=True).stdout.split()
    target = os.path.join(work, 'CMakeFiles', 'planted.dir')
    os.makedirs(target, exist_ok=True)
    source = os.path.join(work, 'planted.cpp')
    with open(source, 'w', encoding='utf-8') as f:
        f.write(code)
    subprocess.run(['c++', '-std=c++20', '-fPIC', '-c', source, '-o', os.path.join(target, 'planted.cpp.o')] + flags,
                   check=True)
