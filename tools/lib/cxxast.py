# The syntax-tree level of the CI guards: each program source parsed by libclang
# with the flags its build gives it, so that a call is seen as what it resolves to
# (through a variable, an alias, a lambda, a macro or a template) rather than as the
# text written. Needs a configured build folder (its compile_commands.json) and
# Debian's python3-clang-14.
import ctypes
import glob
import json
import multiprocessing
import os
import re
import shlex
import sys

sys.path.append('/usr/lib/python3/dist-packages')
import clang.cindex as cindex  # noqa: E402

import cxxscan  # noqa: E402

ROOT = cxxscan.ROOT
LIBCLANG = '/usr/lib/llvm-14/lib/libclang-14.so.1'
if not cindex.Config.loaded:
    cindex.Config.set_library_file(LIBCLANG)
CK = cindex.CursorKind


def _resource_dir():
    found = sorted(glob.glob('/usr/lib/llvm-14/lib/clang/*/include'))
    return os.path.dirname(found[-1]) if found else None


# What the compiler's command says that libclang must not be told: the output, the
# precompiled header (gcc's, which clang cannot read) and warnings as errors.
_DROPPED_WITH_VALUE = {'-o', '-MF', '-MT', '-MQ'}
_DROPPED = re.compile(r'^(?:-c|-Werror|-Werror=.*|-Wno-error.*|-fpch-.*|-Winvalid-pch|-MD|-MMD|-fconcepts-diagnostics-depth=.*)$')


def clang_args(command):
    """The flags of a compile command as libclang takes them, without the source."""
    words = shlex.split(command)[1:]
    out, i = [], 0
    while i < len(words):
        w = words[i]
        if w in _DROPPED_WITH_VALUE:
            i += 2
            continue
        if w == '-include' and i + 1 < len(words) and 'pch' in words[i + 1]:
            i += 2
            continue
        if w == '-Xclang':
            i += 2
            continue
        if _DROPPED.match(w) or w.endswith(('.cpp', '.cxx', '.cc')):
            i += 1
            continue
        out.append(w)
        i += 1
    resource = _resource_dir()
    if resource:
        out += ['-resource-dir', resource]
    return out + ['-Wno-unknown-warning-option', '-Wno-everything', '-fsyntax-only']


def _batch_sources(path):
    """The sources a unity batch includes, absolute."""
    with open(path, encoding='utf-8', errors='replace') as f:
        included = re.findall(r'^#include\s+"([^"]+\.(?:cpp|cxx|cc))"', f.read(), re.M)
    return [os.path.normpath(os.path.join(os.path.dirname(path), p)) for p in included]


def commands(build):
    """{absolute source: (unit to parse, args)} for every source the build
    compiles, a batch's sources each under the batch."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    out = {}
    for e in entries:
        unit = os.path.normpath(os.path.join(e.get('directory', build), e['file']))
        args = clang_args(e['command']) if 'command' in e else clang_args(shlex.join(e['arguments']))
        sources = _batch_sources(unit) if os.sep + 'batch' in unit or '_batches' + os.sep in unit else [unit]
        for s in sources:
            out[s] = (unit, args)
    return out


def in_scope(path, folders, root=ROOT):
    """Whether path (absolute) is a program source under one of folders."""
    if not path:
        return False
    rel = os.path.relpath(os.path.realpath(path), os.path.realpath(root))
    parts = rel.split(os.sep)
    return parts[0] in folders and not (cxxscan.SKIPPED_DIRS & set(parts[1:-1])) and not rel.startswith('..')


def units(build, folders, root=ROOT):
    """[(unit, args)] of the units holding a program source under folders."""
    seen, out = set(), []
    for source, (unit, args) in sorted(commands(build).items()):
        if in_scope(source, folders, root) and unit not in seen:
            seen.add(unit)
            out.append((unit, args))
    return out


def parse(path, args, unsaved=None):
    index = cindex.Index.create()
    return index.parse(path, args=args, unsaved_files=unsaved,
                       options=cindex.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD * 0)


def errors(tu):
    """The parse's errors: a guard over a tree the compiler could not read sees
    less than is there, so these fail the check."""
    return [d for d in tu.diagnostics if d.severity >= cindex.Diagnostic.Error]


# --- walking ----------------------------------------------------------------

def file_of(cursor):
    loc = cursor.location
    return loc.file.name if loc.file else None


def file_location(cursor):
    """(file, line, column) where the cursor's name stands in a file: a macro
    argument where it is written, a name in a macro's own text where the macro is
    used (libclang's spelling location); file None for a name the preprocessor
    pasted together."""
    lib = cindex.conf.lib
    if not getattr(lib.clang_getSpellingLocation, 'argtypes', None):
        lib.clang_getSpellingLocation.argtypes = [cindex.SourceLocation, ctypes.POINTER(cindex.c_object_p)] + \
            [ctypes.POINTER(ctypes.c_uint)] * 3
    f, line, column, offset = cindex.c_object_p(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    lib.clang_getSpellingLocation(cursor.location, ctypes.byref(f), ctypes.byref(line), ctypes.byref(column),
                                  ctypes.byref(offset))
    return (cindex.File(f).name if f else None), line.value, column.value


def file_text(tu, path):
    """The text the parser read for a file of the unit (an unsaved file's as given,
    a self-test's plant among them), or ''."""
    lib = cindex.conf.lib
    if not getattr(lib.clang_getFileContents, 'argtypes', None):
        lib.clang_getFileContents.argtypes = [cindex.TranslationUnit, cindex.File, ctypes.POINTER(ctypes.c_size_t)]
        lib.clang_getFileContents.restype = ctypes.c_void_p
    size = ctypes.c_size_t()
    at = lib.clang_getFileContents(tu, tu.get_file(path), ctypes.byref(size))
    return ctypes.string_at(at, size.value).decode('utf-8', 'replace') if at else ''


def walk_in_scope(tu, folders, root=ROOT):
    """Top-level declarations of the unit that stand in a program source under
    folders (each once per unit), walked by the caller."""
    for c in tu.cursor.get_children():
        if in_scope(file_of(c), folders, root):
            yield c


FUNCTION_KINDS = {CK.FUNCTION_DECL, CK.CXX_METHOD, CK.CONSTRUCTOR, CK.DESTRUCTOR, CK.CONVERSION_FUNCTION,
                  CK.FUNCTION_TEMPLATE}


def functions(cursor):
    """Every function definition under cursor (namespaces and classes entered)."""
    for c in cursor.walk_preorder():
        if c.kind in FUNCTION_KINDS and c.is_definition():
            yield c


def qualified_name(cursor):
    """Class::method or function, the namespaces left out: how the guards' lists
    name a function."""
    parts = []
    c = cursor
    while c is not None and c.kind != CK.TRANSLATION_UNIT:
        if c.kind in FUNCTION_KINDS or c.kind in (CK.CLASS_DECL, CK.STRUCT_DECL, CK.CLASS_TEMPLATE):
            parts.append(c.spelling)
        c = c.semantic_parent
    return '::'.join(reversed(parts))


def referenced_name(cursor):
    """The fully qualified name of what a call or reference resolves to
    (namespaces included), or ''."""
    ref = cursor.referenced
    if ref is None:
        return ''
    parts = []
    c = ref
    while c is not None and c.kind != CK.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return '::'.join(reversed(parts))


_EVAL_INT = 1  # CXEval_Int


def _bind(name, argtypes, restype, errcheck=None):
    """A libclang function the Python binding leaves out, bound once."""
    function = getattr(cindex.conf.lib, name)
    if function.argtypes is None:
        function.argtypes, function.restype = argtypes, restype
        if errcheck:
            function.errcheck = errcheck
    return function


def integer_value(cursor):
    """The value of a constant integer expression as the compiler evaluates it (a
    literal, a character, a named constexpr, an enumerator, an expression of them),
    or None: not constant, not an integer, or dependent on a template's argument."""
    import ctypes
    evaluate = _bind('clang_Cursor_Evaluate', [cindex.Cursor], ctypes.c_void_p)
    kind = _bind('clang_EvalResult_getKind', [ctypes.c_void_p], ctypes.c_int)
    value = _bind('clang_EvalResult_getAsLongLong', [ctypes.c_void_p], ctypes.c_longlong)
    dispose = _bind('clang_EvalResult_dispose', [ctypes.c_void_p], None)
    if not cursor.kind.is_expression():
        return None
    result = evaluate(cursor)
    if not result:
        return None
    try:
        return value(result) if kind(result) == _EVAL_INT else None
    finally:
        dispose(result)


_BINARY_OPERATORS = {'+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>', '<', '<=', '>', '>=', '==', '!=', '&&', '||',
                     '+=', '-=', '*=', '/=', '%=', '&=', '|=', '^=', '<<=', '>>=', '=', ','}


def binary_operator(cursor):
    """The operator of a BINARY_OPERATOR or COMPOUND_ASSIGNMENT_OPERATOR ('+',
    '>>', '+=', ...): the token written just before its right side, on its line or
    the one before; '' when none is (an operator inside a macro's body, which
    libclang places where the macro is used)."""
    sides = list(cursor.get_children())
    if len(sides) != 2:
        return ''
    tu = cursor.translation_unit
    start = sides[1].extent.start
    if start.file is None:
        return ''
    begin = cindex.SourceLocation.from_position(tu, start.file, max(1, start.line - 1), 1)
    before = [t for t in tu.get_tokens(extent=cindex.SourceRange.from_locations(begin, start))
              if t.location.offset < start.offset]
    return before[-1].spelling if before and before[-1].spelling in _BINARY_OPERATORS else ''


def relpath(path, root=ROOT):
    return os.path.relpath(os.path.realpath(path), os.path.realpath(root))


# --- running over the tree --------------------------------------------------

# The guards' visitors of this run (or a self-test's visit and check), set before
# the workers are forked: nothing of them is sent to a worker.
_VISITORS = {}


def _work(unit_args):
    unit, args, root = unit_args
    tu = parse(unit, args)
    bad = errors(tu)
    out = {}
    for name, (visit, folders) in _VISITORS.items():
        found = [(relpath(unit, root), 0, f'cannot parse: {d}') for d in bad[:3]]
        out[name] = found + list(visit(tu, folders, root))
    return out


def run_many(build, visitors, root=ROOT, jobs=None):
    """{name: (visit, folders)} -> {name: [(path, line, message)]}: each unit holding
    a program source under any guard's folders parsed once and given to every
    guard's visit(tu, folders, root), in parallel; a finding in a header is given
    once. A unit that does not parse is a finding of every guard."""
    every = sorted({f for _, folders in visitors.values() for f in folders})
    todo = [(u, a, root) for u, a in units(build, every, root)]
    if not todo:
        missing = [(os.path.relpath(build, root), 0, 'no compile commands: configure the build first')]
        return {name: missing for name in visitors}
    jobs = jobs or int(os.environ.get('BUILD_JOBS', '0')) or os.cpu_count() or 1
    _VISITORS.clear()
    _VISITORS.update(visitors)
    with multiprocessing.get_context('fork').Pool(jobs) as pool:
        results = pool.map(_work, todo, chunksize=1)
    return {name: sorted({f for r in results for f in r[name]}) for name in visitors}


def run(build, visit, folders, root=ROOT, jobs=None):
    """One guard's run_many."""
    return run_many(build, {'guard': (visit, folders)}, root, jobs)['guard']


def _plant_work(job):
    unit, args, planted, folders, root = job
    visit, check = _VISITORS['plants']
    tu = parse(unit, args, unsaved=list(planted.items()))
    bad = errors(tu)
    if bad:
        return None, str(bad[0])
    paths = {relpath(p, root) for p in planted}
    return [p for p in check(root, list(visit(tu, folders, root)), whole_tree=False) if p[0] in paths], None


def run_plants_ast(name, folders, visit, check, plants, build, root=ROOT, jobs=None):
    """Each plant (path, code, caught) appended to its file of the tree (given to
    the parser as the file's text, nothing written) and the file parsed alone with
    its build's flags. Several files at once: (paths), (codes), the first the one
    parsed, a header among the others. check(root, findings, whole_tree=False)
    turns the visit's findings into problems: a plant meant to be caught must add
    a problem in its files; a control must add none. Returns the self-test's
    problems."""
    cmds = commands(build)
    texts = {}

    def text(path):
        if path not in texts:
            with open(os.path.join(root, path), encoding='utf-8') as f:
                texts[path] = f.read()
        return texts[path]

    jobs_list, problems, work, bases = [], [], [], {}
    for path, code, caught in plants:
        paths, codes = (path, code) if isinstance(path, tuple) else ((path,), (code,))
        unit_args = cmds.get(os.path.join(root, paths[0]))
        if unit_args is None:
            problems.append(f'{name} syntax-tree self-test: {paths[0]} is compiled by no build command')
            continue
        unit, args = os.path.join(root, paths[0]), unit_args[1]
        base = {os.path.join(root, p): text(p) for p in paths}
        planted = {os.path.join(root, p): text(p) + '\n' + c + '\n' for p, c in zip(paths, codes)}
        if paths not in bases:  # the files as they are: parsed once for all their plants
            bases[paths] = len(work)
            work.append((unit, args, base, folders, root))
        work.append((unit, args, planted, folders, root))
        jobs_list.append((bases[paths], len(work) - 1, paths[0], code, caught))
    jobs = jobs or int(os.environ.get('BUILD_JOBS', '0')) or os.cpu_count() or 1
    _VISITORS.clear()
    _VISITORS['plants'] = (visit, check)
    with multiprocessing.get_context('fork').Pool(jobs) as pool:
        results = pool.map(_plant_work, work, chunksize=1)
    for base_at, planted_at, path, code, caught in jobs_list:
        (before, _), (after, failure) = results[base_at], results[planted_at]
        if after is None:
            problems.append(f'{name} syntax-tree self-test: planted in {path}, does not compile: {failure}')
        elif before is None:
            problems.append(f'{name} syntax-tree self-test: {path} does not compile as it is')
        elif caught and len(after) <= len(before):
            problems.append(f'{name} syntax-tree self-test: planted in {path}, not caught: {code!r}')
        elif not caught and len(after) > len(before):
            problems.append(f'{name} syntax-tree self-test: planted in {path}, wrongly caught: {code!r}')
    return problems
