# What the link-level CI checks (tools/file-reads, file-writes, widget-limits,
# standard-streams) share: the tree they read, C++ text with comments and
# literals blanked (every position and line kept), the function bodies, calls and
# their arguments, the lists of allowed places with their reasons, and the scratch
# copy each guard's self-test plants its forms in.
import bisect
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Every folder a program's code lies in; tests, benchmarks, fuzz targets and demos
# are no program's.
PROGRAM_FOLDERS = ['workstation', 'link', 'admin', 'mysqlaccess', 'importplugin', 'platform', 'common']
QUARIM_FOLDERS = ['admin', 'mysqlaccess', 'importplugin']
SKIPPED_DIRS = {'tests', 'bench', 'fuzz', 'demo'}
SOURCE_EXTENSIONS = ('.cpp', '.h')


def tree(root, folders, extensions=SOURCE_EXTENSIONS, skipped=SKIPPED_DIRS):
    """Paths relative to root of the sources under folders, in a stable order."""
    for folder in folders:
        for here, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if d not in skipped)
            for f in sorted(files):
                if f.endswith(extensions):
                    yield os.path.relpath(os.path.join(here, f), root)


_LEXEME = re.compile(
    r'(?P<comment>//(?:\\\n|[^\n])*|/\*.*?(?:\*/|\Z))'
    r'|(?P<raw>(?<![\w])(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\((?:.*?)(?:\)(?P=delim)"|\Z))'
    r'|(?P<string>(?<![\w])(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*(?:"|$))'
    r'|(?P<number>(?<![\w.])\.?\d(?:[eEpP][+-]|[\w.\'])*)'
    r'|(?P<char>(?<![\w])(?:u8|u|U|L)?\'(?:\\.|[^\'\\\n])*(?:\'|$))'
    r'|(?P<word>[A-Za-z_]\w*)',
    re.S | re.M)
_DIRECTIVE = re.compile(r'^[ \t]*#(?:\\\n|[^\n])*', re.M)
_INCLUDE = re.compile(r'^[ \t]*#[ \t]*(?:include|import|pragma|error|warning|line)\b(?:\\\n|[^\n])*', re.M)


def _spaces(text):
    return re.sub(r'[^\n]', ' ', text)


class Source:
    """One file's text and what the guards read from it.
    code: comments blanked, a literal's quotes kept and its inside blanked, the
          preprocessor's lines blanked: braces and semicolons are the code's own.
    flat: as code, but with the lines of #define and #if kept, so that a form
          written into a macro is seen too.
    literals: (start, end, inside) of every string and character literal."""

    def __init__(self, path, text):
        self.path = path
        self.text = text
        self.literals = []
        pieces, last = [], 0
        for m in _LEXEME.finditer(text):
            kind = m.lastgroup if m.lastgroup != 'delim' else 'raw'
            if kind in ('number', 'word'):
                continue
            pieces.append(text[last:m.start()])
            whole = m.group(0)
            if kind == 'comment':
                pieces.append(_spaces(whole))
            else:
                quote = whole.index('"' if kind in ('raw', 'string') else "'")
                if kind == 'raw':
                    open_at = whole.index('(', quote)
                    close = whole.rfind(')')
                    inside = whole[open_at + 1:close if close > open_at else len(whole)]
                else:
                    inside = whole[quote + 1:-1 if len(whole) > quote + 1 and whole[-1] == whole[quote] else len(whole)]
                self.literals.append((m.start(), m.end(), inside))
                q = whole[quote]
                pieces.append(' ' * quote + q + _spaces(whole[quote + 1:-1]) + (q if len(whole) > quote + 1 else ''))
            last = m.end()
        pieces.append(text[last:])
        blanked = ''.join(pieces)
        self.flat = _INCLUDE.sub(lambda m: _spaces(m.group(0)), blanked)
        self.code = _DIRECTIVE.sub(lambda m: _spaces(m.group(0)), blanked)
        self._lines = [i for i, c in enumerate(text) if c == '\n']
        self._functions = None
        self._results = {}

    def cached(self, analysis):
        """analysis(self), computed once per text."""
        if analysis not in self._results:
            self._results[analysis] = analysis(self)
        return self._results[analysis]

    def line_of(self, pos):
        return bisect.bisect_left(self._lines, pos) + 1

    def functions(self):
        """[(body start, body end, qualified name, head)] of every function body at
        namespace or class level; a lambda's or a local class's body is its
        function's."""
        if self._functions is None:
            self._functions = functions(self.code)
        return self._functions

    def function_at(self, pos):
        for start, end, name, _ in self.functions():
            if start <= pos < end:
                return name
        return '<file>'

    def statement(self, pos, code=None):
        """(start, end) of the statement around pos: from after the last ';', '{'
        or '}' to the next ';'."""
        code = code if code is not None else self.code
        start = max(code.rfind(c, 0, pos) for c in ';{}') + 1
        end = code.find(';', pos)
        return start, (end if end >= 0 else len(code))


def match_brace(code, i, open_c='{', close_c='}'):
    """Position of the bracket closing the one at i (the end of code if none)."""
    depth = 0
    for j in range(i, len(code)):
        c = code[j]
        if c == open_c:
            depth += 1
        elif c == close_c:
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


_BRACKETS = {'(': ')', '[': ']', '{': '}'}


def call_args(code, open_paren):
    """The arguments of the call whose '(' stands at open_paren: [(start, end)],
    split at the commas outside brackets (a template's '<' is not counted), and
    the position of the closing ')'."""
    depth, args, start = 0, [], open_paren + 1
    for j in range(open_paren, len(code)):
        c = code[j]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                if code[start:j].strip():
                    args.append((start, j))
                return args, j
        elif c == ',' and depth == 1:
            args.append((start, j))
            start = j + 1
    return args, len(code)


NAME = r'[A-Za-z_]\w*(?:\s*::\s*~?[A-Za-z_]\w*)*'
_HEAD_NAME = re.compile(r'(' + NAME + r'|operator\s*(?:\(\)|[^\s(]+))\s*\((?:[^()]|\((?:[^()]|\([^()]*\))*\))*\)[^()]*(?::.*)?$')


def functions(code):
    stack, bodies, last = [], [], 0
    for m in re.finditer(r'[;{}]', code):
        i, c = m.start(), m.group(0)
        if c == ';':
            last = i + 1
        elif c == '{':
            head = ' '.join(code[last:i].split())
            inside_function = any(kind == 'function' for kind, _, _, _ in stack)
            kind, name = 'block', ''
            if not inside_function:
                if re.match(r'^(inline\s+)?namespace\b', head) or re.match(r'^extern\s*"', head):
                    kind = 'namespace'
                elif re.match(r'^(template\s*<.*>\s*)?(class|struct|union)\s+(\w+)', head) and '(' not in head.split(':')[0]:
                    kind = 'class'
                    name = re.match(r'^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+(?:\w+\s+)?(\w+)\s*(?:final\b)?\s*(?::|$)',
                                    head)
                    name = name.group(1) if name else re.match(r'^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+(\w+)',
                                                               head).group(1)
                elif '(' in head and '=' not in head.split('(')[0]:
                    hm = _HEAD_NAME.search(head)
                    if hm:
                        kind, name = 'function', re.sub(r'\s', '', hm.group(1))
                        owners = [n for k, n, _, _ in stack if k == 'class']
                        if owners and '::' not in name:
                            name = '::'.join(owners + [name])
            stack.append((kind, name, i, head))
            last = i + 1
        else:
            if stack:
                kind, name, start, head = stack.pop()
                if kind == 'function':
                    bodies.append((start, i + 1, name, head))
            last = i + 1
    return sorted(bodies)


def short_name(name):
    return name.rsplit('::', 1)[-1]


def name_matches(defined, listed):
    """A function named in a list ("Class::member" or "free") is the definition of
    that qualified name, or of a free name in any namespace."""
    return defined == listed or ('::' not in listed and short_name(defined) == listed and
                                 not re.match(r'^[A-Z]', defined.split('::')[0] if '::' in defined else 'x'))


IDENT = re.compile(r'(?<![\w])[A-Za-z_]\w*')


def words(code, start=0, end=None):
    """(position, name) of every identifier in code[start:end]."""
    end = len(code) if end is None else end
    return [(m.start(), m.group(0)) for m in IDENT.finditer(code, start, end)]


# --- lists -----------------------------------------------------------------

def read_list(path, fields, counted=False):
    """The entries of a guard's list: one a line, `field ... # reason`. Returns
    ([(line number, [fields])], problems). With counted, the last field is how
    often the form stands in its file."""
    entries, problems = [], []
    name = os.path.relpath(path, ROOT) if path.startswith(ROOT) else os.path.basename(path)
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            body, _, reason = raw.partition('#')
            entry = body.split()
            if not entry:
                continue
            if len(entry) != len(fields) or (counted and not entry[-1].isdigit()):
                problems.append(f'{name}:{number}: not "{" ".join(fields)}  # reason"')
            elif not reason.strip():
                problems.append(f'{name}:{number}: {" ".join(entry)} gives no reason')
            else:
                entries.append((number, entry))
    return entries, problems


def compare_counts(current, listed, list_name):
    """Findings counted per (file, form) against the list: one more than listed
    is new, fewer is a stale entry."""
    new, stale = [], []
    for key, count in sorted(current.items()):
        if count > listed.get(key, 0):
            new.append((key, count))
    for key, count in sorted(listed.items()):
        if current.get(key, 0) < count:
            stale.append(f'{list_name}: {key[0]} {key[1]} {count} no longer matches ({current.get(key, 0)} found): '
                         'strike it off or lower the count')
    return new, stale


# --- self-tests --------------------------------------------------------------

class Scratch:
    """A scratch copy of the tree's folders and the guards' lists, for planting
    forms a guard must catch. Used as a context manager."""

    def __init__(self, folders, root=ROOT):
        self.dir = tempfile.mkdtemp(prefix='guard-scratch-')
        for folder in folders:
            src = os.path.join(root, folder)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(self.dir, folder),
                                ignore=shutil.ignore_patterns('tests', 'bench', 'fuzz', 'demo'))
        os.makedirs(os.path.join(self.dir, 'tools'))
        for f in os.listdir(os.path.join(root, 'tools')):
            if f.endswith('.list'):
                shutil.copy(os.path.join(root, 'tools', f), os.path.join(self.dir, 'tools', f))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)

    def plant(self, path, code):
        """Appends code to path (made when missing); returns what undoes it."""
        full = os.path.join(self.dir, path)
        before = None
        if os.path.exists(full):
            with open(full, encoding='utf-8') as f:
                before = f.read()
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write((before + '\n' if before is not None else '') + code + '\n')

        def undo():
            if before is None:
                os.remove(full)
            else:
                with open(full, 'w', encoding='utf-8') as f:
                    f.write(before)
        return undo


def run_plants(name, folders, check, plants, root=ROOT):
    """Each plant (path, code, caught) is written into a scratch copy of the tree and
    the guard's check(root) -> [(path, line, message)] run over it: a plant meant
    to be caught must add a finding in its file, a control must add none. Returns
    the problems, as lines to print."""
    problems = []
    with Scratch(folders, root) as scratch:
        base = {}
        for path, _, message in check(scratch.dir):
            base[path] = base.get(path, 0) + 1
        for path, code, caught in plants:
            # Several files at once: (paths), (codes); a finding in any counts.
            paths, codes = (path, code) if isinstance(path, tuple) else ((path,), (code,))
            undos = [scratch.plant(p, c) for p, c in zip(paths, codes)]
            try:
                found = {}
                for p, _, _ in check(scratch.dir):
                    found[p] = found.get(p, 0) + 1
            finally:
                for undo in reversed(undos):
                    undo()
            added = sum(found.get(p, 0) - base.get(p, 0) for p in set(paths))
            if caught and added <= 0:
                problems.append(f'{name} self-test: planted in {path}, not caught: {code!r}')
            elif not caught and added > 0:
                problems.append(f'{name} self-test: planted in {path}, wrongly caught: {code!r}')
    return problems


def report_self_test(name, problems, count):
    for p in problems:
        print(p, file=sys.stderr)
    if not problems:
        print(f'{name} self-test: {count} plants, each caught (or passed, the controls)')
    return 2 if problems else 0


# --- guards over counted forms -------------------------------------------------

_SOURCES = {}


def load(root, path):
    """The Source of root/path, kept while its text stays the same."""
    full = os.path.join(root, path)
    with open(full, encoding='utf-8', errors='replace') as f:
        text = f.read()
    key = (path, text)
    source = _SOURCES.get(key)
    if source is None:
        source = _SOURCES[key] = Source(path, text)
    return source


def counted_check(root, paths, findings, list_name, advice):
    """Problems [(path, line, message)] of a guard whose list gives, per file and
    form, how often the form may stand there: `<file> <form> <count>  # reason`.
    findings(source) -> [(position, form, what)]."""
    current, places = {}, {}
    for path in paths(root):
        source = load(root, path)
        for pos, form, what in source.cached(findings):
            current[(path, form)] = current.get((path, form), 0) + 1
            places.setdefault((path, form), []).append((source.line_of(pos), what))
    entries, problems = read_list(os.path.join(root, 'tools', list_name), ['file', 'form', 'count'], counted=True)
    # Entries of another kind (a build target's, `target:<name>`) are another check's.
    listed = {(e[0], e[1]): int(e[2]) for _, e in entries if ':' not in e[0]}
    new, stale = compare_counts(current, listed, 'tools/' + list_name)
    out = [(list_name, 0, p) for p in problems + stale]
    for (path, form), count in new:
        allowed = listed.get((path, form), 0)
        for line, what in places[(path, form)]:
            out.append((path, line, f'{what} ({form})' + (f'; the list allows {allowed} in this file' if allowed else '')))
    return out, current


def print_problems(problems, advice):
    for path, line, message in problems:
        print(f'{path}:{line}: {message}' if line else message, file=sys.stderr)
    if problems:
        print(advice, file=sys.stderr)
    return 1 if problems else 0


# --- the link boundary -------------------------------------------------------

NOT_PROGRAMS = {'tests', 'testsupport', 'bench', 'fuzz', 'demo', 'Testing'}


def linked_calls(build):
    """{(target, folder, call)} of what the objects call from elsewhere, as the
    linker names it with its arguments (ABI tags left out), with the build target
    and the source folder (build-relative) each object belongs to."""
    found = set()
    objects = program_objects(build)
    if not objects:
        return found
    listing = subprocess.run(['nm', '-C', '-u', '-A'] + objects, capture_output=True, text=True, check=True,
                             cwd=build).stdout
    for line in listing.splitlines():
        m = re.match(r'^(.*?\.o):\s+U (.*)$', line)
        if not m:
            continue
        call = m.group(2).replace('__cxx11::', '').split('@')[0].strip()
        target = re.search(r'^(.*?)/?CMakeFiles/([^/]+)\.dir/', m.group(1))
        found.add((target.group(2), target.group(1), call) if target else (os.path.basename(m.group(1)), '', call))
    return found


def linked_symbols(build):
    """{(target, folder, symbol)} of linked_calls by name alone: arguments and
    template arguments left out."""
    found = set()
    for target, folder, call in linked_calls(build):
        name = call.split('(')[0].strip()
        while re.search(r'<[^<>]*>', name):
            name = re.sub(r'<[^<>]*>', '', name)
        found.add((target, folder, name))
    return found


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
