# The syntax-tree level of tools/file-texts: a file's bytes followed through what
# each expression resolves to (a variable, a member, a function's result, a lambda's
# or a helper's parameter) to a call that turns bytes into text, whatever name,
# alias, macro or template it is reached by. Per unit, facts rather than verdicts:
# what a function returns, a member holds or a parameter reaches may be known only
# in another unit, so check() settles them over the whole tree.
#
# A fact is (path, line, column, what, form, gate, keys):
#   what 'decode': a conversion (form) at path:line, a breach when gate holds and
#                  one of keys does;
#   what 'imply':  form is a key that holds when gate holds and one of keys does.
# A key is '' (a file's bytes for certain), 'ret:F' (what function F returns),
# 'field:M' (what member M holds), 'param:F:i' (what F is given as its i-th
# parameter) or 'helper:F:i' (F turns its i-th parameter into text).
import os

import cxxast
from cxxast import CK

TK = cxxast.cindex.TypeKind
CERTAIN = frozenset({''})
NOTHING = frozenset()

# What hands out a file's bytes, by what the call resolves to.
SOURCE_CALLS = {'QIODevice::readAll', 'QIODevice::readLine', 'QIODevice::read', 'QIODevice::peek', 'mmap', 'QFileDevice::map',
                'std::basic_ios::rdbuf', 'std::basic_ifstream::rdbuf', 'std::istreambuf_iterator::istreambuf_iterator'}
SOURCE_FIELDS = {'platform::SmallFileRead::content'}
# Calls that fill an argument with a file's bytes: the argument's index.
FILLS = {'QIODevice::read': 0, 'QIODevice::readLine': 0, 'QIODevice::getChar': 0, 'QIODevice::peek': 0,
         'fread': 0, 'read': 1, 'pread': 1, 'std::getline': 1, 'std::__cxx11::getline': 1,
         'QDataStream::readRawData': 0, 'QDataStream::readBytes': 0, 'operator>>': 1, 'std::operator>>': 1,
         'std::basic_istream::read': 0, 'std::basic_istream::readsome': 0, 'std::basic_istream::get': 0,
         'std::basic_istream::getline': 0, 'std::basic_istream::operator>>': 0}
# The classes whose members FILLS names (a member of another class of that name fills nothing).
FILLING_CLASSES = ('QIODevice::', 'QDataStream::', 'std::basic_istream::')
# Calls that hand their arguments on as they are.
PASSING = {'std::move', 'std::forward', 'std::as_const', 'qMove', 'std::exchange', 'std::get', 'std::make_pair',
           'std::make_tuple', 'std::make_optional'}
# Members that put their arguments into the object called.
FILLING_MEMBERS = {'append', 'prepend', 'insert', 'push_back', 'emplace_back', 'assign', 'swap', 'operator<<',
                   'operator+=', 'operator=', 'setRawData'}
# Conversions of ours outside the guarded folders that keep no count of a fault.
OUR_DECODES = {'platform::toUnicode'}
DECODER_CLASSES = {'QStringDecoder', 'QStringConverter', 'QTextDecoder', 'QTextCodec'}
DECODER_CALLS = {'operator()', 'decode', 'toUnicode'}
# A variant holding bytes gives them as UTF-8 text, replacing what is none.
VARIANT_DECODES = {'QVariant::toString', 'QVariant::toStringList', 'QVariant::toChar'}
TEXT_STREAM_READS = {'readAll', 'readLine', 'read', 'readLineInto', 'operator>>'}
TEXT_TYPES = {'QString', 'QLatin1String', 'QAnyStringView', 'QStringList', 'QList<QString>'}
CHAR_KINDS = {TK.CHAR_S, TK.CHAR_U, TK.UCHAR, TK.SCHAR, TK.CHAR16, TK.CHAR32, TK.WCHAR}
DROPPED_KINDS = {TK.BOOL, TK.INT, TK.UINT, TK.LONG, TK.ULONG, TK.LONGLONG, TK.ULONGLONG, TK.SHORT, TK.USHORT,
                 TK.DOUBLE, TK.FLOAT, TK.ENUM, TK.VOID}


def bare(t):
    """The canonical type with references and const taken off, spelled."""
    t = t.get_canonical()
    if t.kind in (TK.LVALUEREFERENCE, TK.RVALUEREFERENCE):
        t = t.get_pointee().get_canonical()
    return t, t.spelling.replace('const ', '').replace('volatile ', '').strip()


def is_text(t):
    _, s = bare(t)
    return s in TEXT_TYPES or s.startswith('QBasicUtf8StringView<')


def is_bytes(t):
    """A type whose value is bytes a conversion reads as text."""
    t, s = bare(t)
    if t.kind in (TK.POINTER, TK.CONSTANTARRAY, TK.INCOMPLETEARRAY):
        inner = t.get_pointee() if t.kind == TK.POINTER else t.get_array_element_type()
        # QChar too: a file's bytes taken as UTF-16 as they stand (fromRawData).
        return inner.get_canonical().kind in CHAR_KINDS or bare(inner)[1] in ('std::byte', 'QChar')
    return (s in ('QByteArray', 'QByteArrayView') or s.startswith(('std::basic_string<char', 'std::__cxx11::basic_string<char',
                                                                    'std::basic_string_view<char')))


def is_buffer(t):
    """What a read can fill: bytes, one character, or a vector or array of them."""
    t, s = bare(t)
    return is_bytes(t) or t.kind in CHAR_KINDS or s.startswith(('std::vector<char', 'std::array<char',
                                                                 'std::vector<unsigned char', 'std::array<unsigned char'))


def carries(t):
    """Whether a value of the type can hold a file's bytes: text and numbers do not."""
    t, _ = bare(t)
    return t.kind not in DROPPED_KINDS and not is_text(t)


def name_of(decl):
    """A declaration's name with its namespaces and classes, as referenced_name gives it."""
    parts, c = [], decl
    while c is not None and c.kind != CK.TRANSLATION_UNIT:
        if c.spelling:
            parts.append(c.spelling)
        c = c.semantic_parent
    return '::'.join(reversed(parts))


def template_of(decl):
    """A function template's instance is the template itself."""
    t = cxxast.cindex.conf.lib.clang_getSpecializedCursorTemplate(decl)
    return t if t is not None and t != cxxast.cindex.conf.lib.clang_getNullCursor() else decl


def usr(decl):
    decl = template_of(decl)
    return decl.get_usr() or f'{cxxast.file_of(decl)}:{decl.location.offset}'


def is_ours(decl, root):
    path = cxxast.file_of(decl)
    return bool(path) and not os.path.relpath(os.path.realpath(path), os.path.realpath(root)).startswith('..') \
        and '/build/' not in path


def kind_of(c):
    """The cursor's kind, None for one this libclang's bindings do not name."""
    try:
        return c.kind
    except ValueError:
        return None


def unwrap(e):
    while e is not None and e.kind in (CK.UNEXPOSED_EXPR, CK.PAREN_EXPR) and len(list(e.get_children())) == 1:
        e = next(e.get_children())
    return e


def expressions(c):
    return [ch for ch in c.get_children() if kind_of(ch) is not None and ch.kind.is_expression()]


def split_call(call):
    """(the object a member call is made on or None, the arguments)."""
    args = list(call.get_arguments())
    first = unwrap(next(iter(call.get_children()), None))
    if first is not None and first.kind == CK.MEMBER_REF_EXPR and first.referenced is not None \
            and first.referenced.kind != CK.FIELD_DECL:
        return next(iter(expressions(first)), None), args
    ref = call.referenced
    if ref is not None and ref.kind in (CK.CXX_METHOD, CK.CONVERSION_FUNCTION) and ref.spelling.startswith('operator') \
            and args:
        # An operator written as one (decoder(bytes), text += bytes): its object first.
        return args[0], args[1:]
    return None, args


def overloads(call):
    """What a call in a template may resolve to: every declaration of its name."""
    first = next(iter(call.get_children()), None)
    refs = [c for c in (first.walk_preorder() if first is not None else []) if c.kind == CK.OVERLOADED_DECL_REF]
    lib = cxxast.cindex.conf.lib
    return [lib.clang_getOverloadedDecl(r, i) for r in refs[:1] for i in range(lib.clang_getNumOverloadedDecls(r))]


def filled(e):
    """The buffer a read is given: a variable, or what buffer.data() or a cast of it
    points into."""
    for c in e.walk_preorder():
        d = c.referenced if kind_of(c) in (CK.DECL_REF_EXPR, CK.MEMBER_REF_EXPR) else None
        if d is not None and d.kind in (CK.VAR_DECL, CK.PARM_DECL, CK.FIELD_DECL) and is_buffer(d.type):
            return d
    return None


def is_static(decl):
    """A variable that outlives a call: at namespace scope, a class's static, a function's static."""
    return decl.kind == CK.VAR_DECL and (decl.storage_class == cxxast.cindex.StorageClass.STATIC or kind_of(
        decl.semantic_parent) in (CK.NAMESPACE, CK.TRANSLATION_UNIT, CK.CLASS_DECL, CK.STRUCT_DECL))


def referenced_var(e):
    e = unwrap(e)
    if e is not None and e.kind == CK.UNARY_OPERATOR:
        inner = expressions(e)
        e = unwrap(inner[0]) if inner else None
    if e is not None and e.kind in (CK.DECL_REF_EXPR, CK.MEMBER_REF_EXPR) and e.referenced is not None \
            and e.referenced.kind in (CK.VAR_DECL, CK.PARM_DECL, CK.FIELD_DECL):
        return e.referenced
    return None


class Unit:
    """The facts of one translation unit."""

    def __init__(self, root):
        self.root = root
        self.facts = set()
        self.vars = {}        # declaration -> keys of what it holds
        self.callables = {}   # a variable holding a conversion (function pointer, std::function) -> its form
        self.lambdas = {}     # a variable holding a lambda -> the lambda's call operator
        self.grown = False

    # --- facts ---
    def fact(self, c, what, form, gate, keys):
        path = cxxast.file_of(c)
        if path and keys:
            self.facts.add((cxxast.relpath(path, self.root), c.location.line, c.location.column, what, form, gate,
                            tuple(sorted(keys))))

    def decode(self, c, form, keys, gate=''):
        """A conversion at c of what keys name: a breach for a file's bytes, and where
        a parameter reaches it, its function is a conversion too."""
        for k in keys:
            if k.startswith('param:'):
                self.fact(c, 'imply', 'helper:' + k[len('param:'):], gate, CERTAIN)
        self.fact(c, 'decode', form, gate, keys)

    def hold(self, decl, keys):
        if not keys:
            return
        k = decl.get_usr() or f'{cxxast.file_of(decl)}:{decl.location.offset}'
        if not keys <= self.vars.get(k, NOTHING):
            self.vars[k] = self.vars.get(k, NOTHING) | keys
            self.grown = True
        if decl.kind == CK.FIELD_DECL:
            self.fact(decl, 'imply', 'field:' + decl.get_usr(), '', keys)
        if is_static(decl):
            self.fact(decl, 'imply', 'static:' + decl.get_usr(), '', keys)
        out = self.out_key(decl)
        if out:
            self.fact(decl, 'imply', out, '', keys)

    def out_key(self, decl):
        """'out:F:i' for F's i-th parameter that hands its caller's variable back
        (a reference or pointer to bytes that may be written), else None."""
        t = decl.type.get_canonical()
        if decl.kind != CK.PARM_DECL or t.kind not in (TK.LVALUEREFERENCE, TK.POINTER) \
                or t.get_pointee().is_const_qualified() or decl.semantic_parent is None:
            return None
        params = [p for p in decl.semantic_parent.get_children() if p.kind == CK.PARM_DECL]
        return next((f'out:{usr(decl.semantic_parent)}:{i}' for i, p in enumerate(params) if p == decl), None)

    def held(self, decl):
        return self.vars.get(decl.get_usr() or f'{cxxast.file_of(decl)}:{decl.location.offset}', NOTHING)

    # --- what an expression carries ---
    def taint(self, e):
        e = unwrap(e)
        if e is None or e.kind == CK.LAMBDA_EXPR:
            return NOTHING
        if e.type.kind != TK.INVALID and e.type.kind != TK.DEPENDENT and not carries(e.type):
            return NOTHING
        if e.kind == CK.DECL_REF_EXPR:
            d = e.referenced
            if d is not None and is_static(d):
                # Filled in any function, read in any other, in whichever order they stand.
                return self.held(d) | {'static:' + d.get_usr()}
            return self.held(d) if d is not None and d.kind in (CK.VAR_DECL, CK.PARM_DECL) else NOTHING
        if e.kind == CK.MEMBER_REF_EXPR:
            d = e.referenced
            if d is not None and d.kind == CK.FIELD_DECL:
                if name_of(d) in SOURCE_FIELDS:
                    return CERTAIN
                # A member of bytes taken whole (a pair's first, a returned struct's field) holds them.
                base = expressions(e)
                return self.held(d) | {'field:' + d.get_usr()} | (self.taint(base[0]) if base else NOTHING)
        if e.kind == CK.CALL_EXPR:
            return self.call_taint(e)
        out = NOTHING
        for ch in expressions(e):
            out |= self.taint(ch)
        return out

    def call_taint(self, call):
        ref = call.referenced
        obj, args = split_call(call)
        if ref is None:
            return NOTHING
        name = name_of(ref)
        if name in SOURCE_CALLS:
            return CERTAIN
        if name in PASSING:
            return frozenset().union(*(self.taint(a) for a in args)) if args else NOTHING
        if is_ours(ref, self.root):
            # What it returns of a parameter (a trimmed copy) is what this call gives it.
            out = {'ret:' + usr(ref)}
            for i, a in enumerate(args):
                keys = self.taint(a)
                if keys:
                    site = f'site:{cxxast.file_of(call)}:{call.location.offset}:{i}'
                    self.fact(call, 'imply', site, f'passes:{usr(ref)}:{i}', keys)
                    out.add(site)
            return frozenset(out)
        if ref.kind in (CK.CXX_METHOD, CK.CONSTRUCTOR, CK.CONVERSION_FUNCTION) or name.split('::')[-1].startswith('operator'):
            out = self.taint(obj) if obj is not None else NOTHING
            for a in args:
                out |= self.taint(a)
            return out
        return NOTHING

    # --- statements ---
    def visit_function(self, fn):
        for _ in range(4):
            self.grown = False
            params = [p for p in fn.get_children() if p.kind == CK.PARM_DECL]
            for i, p in enumerate(params):
                if carries(p.type) or p.type.kind in (TK.DEPENDENT, TK.UNEXPOSED):
                    self.hold(p, frozenset({f'param:{usr(fn)}:{i}'}))
            self.walk(fn, fn)
            if not self.grown:
                break

    def walk(self, c, fn):
        for ch in c.get_children():
            kind = kind_of(ch)
            if kind == CK.LAMBDA_EXPR:
                self.visit_lambda(ch)
                continue
            if kind == CK.VAR_DECL:
                self.declare(ch)
            elif kind == CK.CXX_FOR_RANGE_STMT:
                parts = list(ch.get_children())
                loop = next((p for p in parts if p.kind == CK.VAR_DECL), None)
                rng = next((p for p in parts if p.kind.is_expression()), None)
                if loop is not None and rng is not None:
                    self.hold(loop, self.taint(rng))
            elif kind in (CK.BINARY_OPERATOR, CK.COMPOUND_ASSIGNMENT_OPERATOR):
                self.assign(ch)
            elif kind == CK.RETURN_STMT:
                value = expressions(ch)
                if value:
                    keys = self.taint(value[0])
                    self.fact(ch, 'imply', 'ret:' + usr(fn), '', keys)
                    for k in keys:
                        if k.startswith('param:'):
                            self.fact(ch, 'imply', 'passes:' + k[len('param:'):], '', CERTAIN)
            elif kind == CK.CALL_EXPR:
                self.call(ch)
            self.walk(ch, fn)
        if c.kind == CK.CONSTRUCTOR:
            self.initialisers(c)

    def initialisers(self, ctor):
        children = list(ctor.get_children())
        for a, b in zip(children, children[1:]):
            if a.kind == CK.MEMBER_REF and a.referenced is not None and b.kind.is_expression():
                self.hold(a.referenced, self.taint(b))

    def visit_lambda(self, lam):
        # The call operator of its closure class, parameters or none (what it returns is its call's).
        closure = lam.type.get_declaration()
        op = next((m for m in closure.get_children() if m.kind == CK.CXX_METHOD and m.spelling == 'operator()'),
                  None) if closure is not None else None
        op = op or next((p.semantic_parent for p in lam.get_children() if p.kind == CK.PARM_DECL), None)
        params = [p for p in lam.get_children() if p.kind == CK.PARM_DECL]
        for i, p in enumerate(params):
            if carries(p.type):
                self.hold(p, frozenset({f'param:{usr(op)}:{i}'}))
        body = next((b for b in lam.get_children() if b.kind == CK.COMPOUND_STMT), None)
        if body is not None:
            self.walk(body, op if op is not None else lam)

    def declare(self, var):
        init = expressions(var)
        if not init:
            return
        value = unwrap(init[-1])
        lam = next((c for c in value.walk_preorder() if kind_of(c) == CK.LAMBDA_EXPR), None) if value is not None else None
        op = next((p.semantic_parent for p in lam.get_children() if p.kind == CK.PARM_DECL), None) if lam else None
        if op is not None:
            self.lambdas[var.get_usr()] = op
        held = self.conversion_named(value)
        if held:
            self.callables[var.get_usr()] = held
        self.hold(var, self.taint(value))

    def conversion_named(self, e):
        """The form of a conversion a function pointer or std::function is made of
        (a lambda's body is the lambda's own)."""
        if e is None or kind_of(e) == CK.LAMBDA_EXPR:
            return None
        if e.kind == CK.DECL_REF_EXPR and e.referenced is not None and e.referenced.kind in (CK.CXX_METHOD, CK.FUNCTION_DECL):
            return self.library_conversion(e.referenced)
        if e.kind == CK.OVERLOADED_DECL_REF:
            lib = cxxast.cindex.conf.lib
            forms = [self.library_conversion(lib.clang_getOverloadedDecl(e, i))
                     for i in range(lib.clang_getNumOverloadedDecls(e))]
            return next((f for f in forms if f), None)
        return next((f for f in map(self.conversion_named, e.get_children()) if f), None)

    def assign(self, op):
        parts = expressions(op)
        if len(parts) != 2:
            return
        tokens = [t.spelling for t in op.get_tokens()]
        if not any(t in ('=', '+=') for t in tokens):
            return
        target = referenced_var(self.container_of(parts[0]))
        if target is not None:
            self.hold(target, self.taint(parts[1]))

    def container_of(self, e):
        """What an element written through its subscript (files[name] = bytes) lies in."""
        e = unwrap(e)
        while e is not None and (e.kind == CK.ARRAY_SUBSCRIPT_EXPR or (e.kind == CK.CALL_EXPR and e.spelling == 'operator[]')):
            e = unwrap(expressions(e)[0] if e.kind == CK.ARRAY_SUBSCRIPT_EXPR else split_call(e)[0])
        return e

    def library_conversion(self, ref):
        """The form of a conversion of bytes into text that ref (not ours) is: a
        parameter of bytes and a text result, or a text type made of bytes."""
        if ref is None or is_ours(ref, self.root):
            return None
        owner = ref.semantic_parent
        params = [p for p in ref.get_children() if p.kind == CK.PARM_DECL] or list(ref.get_arguments() or [])
        if not any(is_bytes(p.type) for p in params):
            return None
        if ref.kind == CK.CONSTRUCTOR and owner is not None and is_text(owner.type):
            return owner.spelling
        if ref.kind in (CK.CXX_METHOD, CK.FUNCTION_DECL, CK.FUNCTION_TEMPLATE) and is_text(ref.result_type):
            return ref.spelling
        return None

    def call(self, call):
        ref = call.referenced
        obj, args = split_call(call)
        name = name_of(ref) if ref is not None else ''
        if name in FILLS and len(args) > FILLS[name] and (ref.kind != CK.CXX_METHOD or name.startswith(FILLING_CLASSES)):
            target = filled(args[FILLS[name]])
            if target is not None:
                self.hold(target, CERTAIN)
        target = referenced_var(self.container_of(obj)) if obj is not None else None
        if ref is None:
            forms = [f for f in map(self.library_conversion, overloads(call)) if f]
            if forms:
                self.decode(call, forms[0], self.all_taint(args))
            return
        if ref.kind in (CK.VAR_DECL, CK.PARM_DECL, CK.FIELD_DECL):
            if ref.get_usr() in self.callables:
                self.decode(call, self.callables[ref.get_usr()], self.all_taint(args))
            return
        short = ref.spelling
        owner = ref.semantic_parent.spelling if ref.semantic_parent is not None else ''
        if target is not None and short in FILLING_MEMBERS and not is_ours(ref, self.root):
            self.hold(target, self.all_taint(args))
        if owner == 'QTextStream' and (ref.kind == CK.CONSTRUCTOR or short in TEXT_STREAM_READS):
            self.fact(call, 'decode', 'QTextStream', '', CERTAIN)
            return
        if owner == 'QSettings' and ref.kind == CK.CONSTRUCTOR and any(is_text(a.type) for a in args):
            self.fact(call, 'decode', 'QSettings', '', CERTAIN)
            return
        if name in VARIANT_DECODES and obj is not None:
            self.decode(call, short, self.taint(obj))
            return
        if name in OUR_DECODES:
            self.decode(call, short, self.all_taint(args))
            return
        if owner in DECODER_CLASSES and short in DECODER_CALLS:
            self.decode(call, target.spelling if target is not None else owner, self.all_taint(args))
            return
        if short == 'operator()' and target is not None and target.get_usr() in self.callables:
            self.decode(call, self.callables[target.get_usr()], self.all_taint(args))
            return
        if short == 'operator()' and target is not None and target.get_usr() in self.lambdas and not is_ours(ref, self.root):
            # A std::function holding a lambda: the lambda is given the arguments.
            op = self.lambdas[target.get_usr()]
            for i, a in enumerate(args):
                self.fact(call, 'imply', f'param:{usr(op)}:{i}', '', self.taint(a))
            return
        form = self.library_conversion(ref)
        if form:
            self.decode(call, form, self.all_taint([a for a in args if is_bytes(a.type) or a.type.kind == TK.DEPENDENT]))
            return
        if is_ours(ref, self.root):
            callee = template_of(ref)
            # A variable handed to a parameter the callee writes the bytes into.
            for i, v in enumerate(map(referenced_var, args)):
                if v is not None:
                    self.hold(v, frozenset({f'out:{usr(callee)}:{i}'}))
            if short == 'operator()' and target is not None:
                form = target.spelling
            else:
                form = callee.spelling
            for i, a in enumerate(args):
                self.decode(call, form, self.taint(a), gate=f'helper:{usr(callee)}:{i}')
            return
        # A lambda handed to an algorithm beside the bytes is given them.
        handed = [unwrap(a) for a in args]
        lambdas = [a for a in handed if a is not None and a.kind == CK.LAMBDA_EXPR]
        lambdas += [self.lambdas[v.get_usr()] for v in map(referenced_var, args) if v is not None and v.get_usr() in self.lambdas]
        given = self.all_taint([a for a in args if unwrap(a) not in lambdas])
        for lam in lambdas:
            op = lam if lam.kind == CK.CXX_METHOD else next((p.semantic_parent for p in lam.get_children()
                                                              if p.kind == CK.PARM_DECL), None)
            if op is not None and given:
                n = len([p for p in op.get_children() if p.kind == CK.PARM_DECL])
                for i in range(n):
                    self.fact(call, 'imply', f'param:{usr(op)}:{i}', '', given)

    def all_taint(self, args):
        out = NOTHING
        for a in args:
            out |= self.taint(a)
        return out


def visit(tu, folders, root):
    unit = Unit(root)
    tops = list(cxxast.walk_in_scope(tu, folders, root))
    # A conversion held at namespace scope (a function pointer) is called from any function.
    for top in tops:
        for var in top.walk_preorder():
            if kind_of(var) == CK.VAR_DECL and kind_of(var.semantic_parent) in (CK.NAMESPACE, CK.TRANSLATION_UNIT):
                unit.declare(var)
    for top in tops:
        for fn in top.walk_preorder():
            if kind_of(fn) in cxxast.FUNCTION_KINDS and fn.is_definition():
                unit.visit_function(fn)
    return sorted(unit.facts)


def settle(facts):
    """The keys that hold over the whole tree."""
    holds = {''}
    implications = [f for f in facts if f[3] == 'imply']
    while True:
        grown = False
        for f in implications:
            provided, gate, keys = f[4], f[5], f[6]
            if provided not in holds and (not gate or gate in holds) and holds.intersection(keys):
                holds.add(provided)
                grown = True
        if not grown:
            return holds


def breaches(facts):
    """[(path, line, form)] of the conversions a file's bytes reach."""
    holds = settle(facts)
    found = set()
    for f in facts:
        if f[3] == 'decode' and (not f[5] or f[5] in holds) and holds.intersection(f[6]):
            found.add((f[0], f[1], f[2], f[4]))
    return sorted(found)
