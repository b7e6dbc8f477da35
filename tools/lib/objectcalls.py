# What the programs' compiled code calls, and from which function: every
# relocation of an object file's code and data, read from the ELF file itself, with
# the symbol it reaches and the function (or variable) it stands in. A call made
# through any name, alias, macro, template or function pointer is the symbol the
# linker resolves; the function is named as the source names it, so a lambda or a
# local class counts as the function it is written in, and a rename of a local,
# which no object file holds, changes nothing.
import bisect
import os
import re
import struct
import subprocess

import cxxscan

_SHF_ALLOC = 0x2
_SHT_SYMTAB = 2
_SHT_RELA = 4
_SHT_SYMTAB_SHNDX = 18
_SHN_XINDEX = 0xffff
_STT_OBJECT = 1
_STT_FUNC = 2


class _Elf:
    """The sections, symbols and relocations of one relocatable ELF64 file."""

    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        if self.data[:4] != b'\x7fELF' or self.data[4] != 2 or self.data[5] != 1:
            raise ValueError(f'{path}: not a little-endian ELF64 object')
        (_, _, _, _, _, _, shoff, _, _, _, _, shentsize, shnum, shstrndx) = struct.unpack_from(
            '<16sHHIQQQIHHHHHH', self.data, 0)
        first = self._section_header(shoff, 0)
        if shnum == 0:
            shnum = first[5]
        if shstrndx == _SHN_XINDEX:
            shstrndx = first[6]
        self.sections = [self._section_header(shoff + i * shentsize, i) for i in range(shnum)]
        names = self.sections[shstrndx]
        self.section_names = [self._string(names[4], s[0]) for s in self.sections]

    def _section_header(self, at, _index):
        # name, type, flags, addr, offset, size, link, info, align, entsize
        return struct.unpack_from('<IIQQQQIIQQ', self.data, at)

    def _string(self, table_offset, at):
        start = table_offset + at
        return self.data[start:self.data.index(b'\0', start)].decode('utf-8', 'replace')

    def symbols(self, index):
        """[(name, type, section, value, size)] of the symbol table at index."""
        table = self.sections[index]
        strings = self.sections[table[6]][4]
        extended = next((s for s in self.sections if s[1] == _SHT_SYMTAB_SHNDX and s[6] == index), None)
        out = []
        for k in range(table[5] // 24):
            name, info, _, shndx, value, size = struct.unpack_from('<IBBHQQ', self.data, table[4] + k * 24)
            if shndx == _SHN_XINDEX and extended:
                shndx = struct.unpack_from('<I', self.data, extended[4] + k * 4)[0]
            out.append((self._string(strings, name), info & 0xf, shndx, value, size))
        return out

    def relocations(self):
        """[(section, offset, symbol index, symbol table index)] of every relocation
        of a section the program holds in memory (code and data, no debug
        information and no unwind tables)."""
        out = []
        for rela in self.sections:
            if rela[1] != _SHT_RELA:
                continue
            target = rela[7]
            if not self.sections[target][2] & _SHF_ALLOC or self.section_names[target] == '.eh_frame':
                continue
            for k in range(rela[5] // 24):
                offset, info, _ = struct.unpack_from('<QQq', self.data, rela[4] + k * 24)
                out.append((target, offset, info >> 32, rela[6]))
        return out


def _object_calls(path):
    """{(mangled function or variable, mangled symbol)} of one object file."""
    elf = _Elf(path)
    found = set()
    tables = {}
    for section, offset, symbol, table in elf.relocations():
        if table not in tables:
            symbols = elf.symbols(table)
            holders = {}
            for name, kind, shndx, value, size in symbols:
                if kind in (_STT_FUNC, _STT_OBJECT) and name and 0 < shndx < len(elf.sections):
                    holders.setdefault(shndx, []).append((value, size, name))
            for entries in holders.values():
                entries.sort()
            tables[table] = (symbols, holders)
        symbols, holders = tables[table]
        name, kind, shndx, _, _ = symbols[symbol]
        if not name or kind not in (0, _STT_FUNC, _STT_OBJECT):
            continue  # a section's own symbol: something of this object, never a reader
        entries = holders.get(section, [])
        at = bisect.bisect_right(entries, (offset, float('inf'), '')) - 1
        holder = entries[at][2] if at >= 0 and offset < entries[at][0] + max(entries[at][1], 1) else \
            elf.section_names[section]
        found.add((holder, name))
    return found


def _demangled(names):
    names = sorted(names)
    if not names:
        return {}
    out = subprocess.run(['c++filt'], input='\n'.join(names) + '\n', capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(names, out))


_ANONYMOUS = '(anonymous namespace)'
_ANONYMOUS_WORD = 'anonymous_namespace_'


_OPERATOR = re.compile(r'\boperator(?:\(\)|\[\]|<=>|<<=|>>=|->\*|->|<<|>>|&&|\|\||\+\+|--|[-+*/%^&|~!=<>,]=?'
                       r'|""\s*\w+| (?:new|delete)(?:\[\])?| [A-Za-z_][^()]*?(?=\())')


def _without_templates(name):
    while re.search(r'<[^<>]*>', name):
        name = re.sub(r'<[^<>]*>', '', name)
    return name


def _name_before(text, open_paren):
    """The qualified name that ends just before text[open_paren]."""
    i, depth = open_paren - 1, 0
    while i >= 0:
        c = text[i]
        if c == '>':
            depth += 1
        elif c == '<':
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and not (c.isalnum() or c in '_:~'):
            break
        i -= 1
    return text[i + 1:open_paren]


def _matching_open(text, close_paren):
    depth = 0
    for i in range(close_paren, -1, -1):
        if text[i] == ')':
            depth += 1
        elif text[i] == '(':
            depth -= 1
            if depth == 0:
                return i
    return 0


def _without_pointer_return(name):
    """A function's name with a returned function pointer or reference unwrapped: a
    template's demangled name holds its return type, and one returning a pointer to
    a function reads `R (*ns::f<T>(args))(its args)`: ns::f<T>(args)."""
    depth = 0
    for i, c in enumerate(name):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif c == '(' and depth == 0:
            if name[i + 1:i + 2] not in ('*', '&'):
                return name
            close, inner = i, 0
            for close in range(i, len(name)):
                inner += {'(': 1, ')': -1}.get(name[close], 0)
                if inner == 0:
                    break
            rest = name[close + 1:]
            if rest.startswith('('):
                # The returned function's own arguments: what follows them is the
                # holder's (a lambda, a local static) within this function.
                level = 0
                for k, d in enumerate(rest):
                    level += {'(': 1, ')': -1}.get(d, 0)
                    if level == 0:
                        rest = rest[k + 1:]
                        break
            return _without_pointer_return(name[i + 2:close] + rest)
    return name


def function_of(demangled):
    """The function a demangled holder stands for, as the source names it: without
    its arguments, template arguments or clone suffix; a lambda, a local class or a
    local static as the function it is written in."""
    name = re.sub(r' \[clone [^\]]*\]', '', demangled).replace(_ANONYMOUS, _ANONYMOUS_WORD)
    # An operator's own brackets and signs read as a name's word while it is taken apart.
    spelled = {}

    def as_word(m):
        word = f'operator_{len(spelled)}_'
        spelled[word] = m.group(0)
        return word

    name = _OPERATOR.sub(as_word, name)
    name = _without_pointer_return(name)
    nested = re.search(r'\)(?: const)?(?: volatile)?(?: &{1,2})?::', name)
    if nested:
        head = _name_before(name, _matching_open(name, nested.start()))
    elif '::{lambda' in name:
        head = name[:name.index('::{lambda')]
    else:
        depth, open_paren = 0, -1
        for i, c in enumerate(name):
            if c == '<':
                depth += 1
            elif c == '>':
                depth -= 1
            elif c == '(' and depth == 0:
                open_paren = i
                break
        head = _name_before(name, open_paren) if open_paren > 0 else name
    head = _without_templates(head).strip(':').replace(_ANONYMOUS_WORD, _ANONYMOUS)
    for word, operator in spelled.items():
        head = head.replace(word, operator)
    return head


def symbol_of(demangled):
    """A called symbol as the lists name it: its arguments and template arguments
    left out (QFile::QFile, std::basic_ifstream::basic_ifstream, open)."""
    return _without_templates(demangled.replace('__cxx11::', '').split('(')[0]).strip()


def calls(build, objects=None):
    """{(folder, function, symbol, call)}: what each function of the programs'
    objects calls, call being the symbol with its arguments (QFile::open(int, ...)),
    folder the source folder of the object's target (build-relative)."""
    objects = cxxscan.program_objects(build) if objects is None else objects
    raw = {}
    for path in objects:
        target = re.search(r'^(.*?)/?CMakeFiles/([^/]+)\.dir/', path)
        folder = target.group(1) if target else ''
        raw[folder] = raw.get(folder, set()) | _object_calls(os.path.join(build, path))
    names = _demangled({n for pairs in raw.values() for pair in pairs for n in pair})
    found = set()
    for folder, pairs in raw.items():
        for holder, symbol in pairs:
            call = names.get(symbol, symbol).replace('__cxx11::', '')
            found.add((folder, function_of(names.get(holder, holder)), symbol_of(call), call))
    return found


def read_list(path):
    """{(function, symbol): line} of a list whose entries are `<function> <symbol>  # why`,
    and the problems of its lines."""
    entries, problems = {}, []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].strip() if not line.lstrip().startswith('#') else ''
            if not text:
                continue
            if '#' not in line:
                problems.append(f'{os.path.basename(path)}:{number}: an entry without its reason')
            parts = text.rsplit(None, 1)
            if len(parts) != 2:
                problems.append(f'{os.path.basename(path)}:{number}: not "<function> <symbol>  # why"')
                continue
            entries[(parts[0], parts[1])] = number
    return entries, problems


def compare(list_path, found, what):
    """Problems of found {(function, symbol)} against the list: each new pair, and
    each entry no longer called."""
    listed, problems = read_list(list_path)
    name = os.path.relpath(list_path, cxxscan.ROOT)
    for function, symbol in sorted(found - set(listed)):
        problems.append(f'{function} calls {symbol}: {what}')
    for function, symbol in sorted(set(listed) - found):
        problems.append(f'{name}:{listed[(function, symbol)]}: {function} no longer calls {symbol}: strike it off')
    return problems


def compile_plants(code, packages, work):
    """Compiles code as the build does (optimised, so that lambdas are inlined where
    the build inlines them) into a scratch target's object under work."""
    flags = subprocess.run(['pkg-config', '--cflags'] + packages, capture_output=True, text=True, check=True).stdout.split()
    target = os.path.join(work, 'CMakeFiles', 'planted.dir')
    os.makedirs(target, exist_ok=True)
    source = os.path.join(work, 'planted.cpp')
    with open(source, 'w', encoding='utf-8') as f:
        f.write(code)
    subprocess.run(['c++', '-std=c++20', '-O2', '-fPIC', '-c', source, '-o', os.path.join(target, 'planted.cpp.o')]
                   + flags, check=True)


def self_test(name, found, plants, controls):
    """Problems of a self-test: each (function, symbol) planted found, nothing found
    in a control function."""
    pairs = {(function, symbol) for _, function, symbol, _ in found}
    missed = [f'{name} self-test: {symbol} called from {function} not found' for function, symbol in plants
              if (function, symbol) not in pairs]
    wrong = [f'{name} self-test: {symbol} found in {function}, which reads nothing of the kind'
             for function, symbol in sorted(pairs) if function in controls]
    return missed + wrong
