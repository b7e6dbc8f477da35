#!/usr/bin/env python3
"""The dump against databases nobody in this project wrote.

Replays the CREATE, INSERT, REPLACE, UPDATE, ALTER and SET statements of a chosen
set of the server's own test files (Debian package mariadb-test) into one database
each, on a server of its own. Each database is then dumped by Quarim's command
line (a profile of every table, view and sequence, with "Include all table create
options") and by `mariadb-dump --routines --events --triggers --hex-blob`, both
scripts are reloaded with the client into fresh databases of the source's
character set, and every difference from the source is listed: SHOW CREATE of
every table, sequence, view, routine, trigger and event (their character sets and
sql_mode included), row counts, CHECKSUM TABLE (the visible rows of a
system-versioned table, whose row start and end are the load's), and sequences'
positions.

Usage: mysqlaccess/dump/tests/bench/corpus.py <build folder> [--keep] [--only NAME...]
(NAME: a file's base name, or its path as listed here, e.g. suite/compat/oracle/t/sp)
The server takes WINZELK_DB_PORT + 3 (its data in a temporary folder, removed at
the end unless --keep). Writes the table to stdout and the details (every
difference, every load error) to corpus-report.txt in the working folder.
"""

import argparse
import collections
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(ROOT, '..', '..', '..', '..'))
TESTS = '/usr/share/mysql/mysql-test'
# The server's administrator (the replayed files set globals and definers), read
# from tools/db env once the server runs; the password goes in the environment.
USER, PASSWORD = '', ''

# Types and character sets, sequences, system versioning and periods, generated
# columns, spatial, JSON, partitioning, triggers, routines, events, views on views,
# invisible columns.
CHOSEN = """
main/type_bit main/type_blob main/type_date main/type_datetime main/type_decimal main/type_enum
main/type_float main/type_newdecimal main/type_set main/type_time main/type_timestamp main/type_year
main/type_varchar main/type_binary main/type_uint main/type_ranges main/ctype_latin1 main/ctype_utf8mb4
main/ctype_cp1251 main/ctype_ucs main/ctype_binary main/ctype_sjis main/ctype_gbk
main/gis main/gis-rtree main/func_json main/partition main/partition_range main/trigger main/sp
main/events_1 main/events_2 main/view main/ddl_i18n_utf8 main/ddl_i18n_koi8r main/invisible_field
main/default main/dyncol main/auto_increment main/create main/check_constraint main/long_unique
suite/sql_sequence/create suite/sql_sequence/alter suite/sql_sequence/next suite/sql_sequence/setval
suite/sql_sequence/default suite/sql_sequence/view suite/sql_sequence/other suite/sql_sequence/partition
suite/versioning/t/create suite/versioning/t/alter suite/versioning/t/insert suite/versioning/t/update
suite/versioning/t/partition suite/versioning/t/foreign suite/versioning/t/view suite/versioning/t/trx_id
suite/period/t/create suite/period/t/alter suite/period/t/update suite/period/t/overlaps
suite/gcol/t/gcol_keys_innodb suite/gcol/t/gcol_column_def_options_innodb suite/gcol/t/gcol_view_innodb
suite/gcol/t/gcol_trigger_sp_innodb suite/gcol/t/gcol_supported_sql_funcs_innodb suite/gcol/t/gcol_partition_innodb
suite/vcol/t/vcol_misc suite/vcol/t/vcol_keys_myisam suite/vcol/t/vcol_column_def_options_myisam
suite/json/t/json_table suite/json/t/type_json main/invisible_field_debug main/ctype_utf8
""".split()

# Files the rounds above did not use, held out until the dump was mended against
# the first set: more types and character sets, fulltext, foreign keys,
# partitioning, stored programs, triggers, views, GIS, InnoDB, INET4/INET6/UUID, and
# names with line breaks (main/mysqldump).
HELD_OUT = """
main/type_int main/type_num main/ctype_utf16 main/ctype_utf32 main/ctype_cp932 main/ctype_big5 main/ctype_ujis
main/ctype_euckr main/ctype_latin2 main/fulltext main/fulltext2 main/fulltext_order_by main/foreign_key
suite/innodb/t/foreign_key main/partition_list main/partition_innodb main/partition_hash main/sp-vars main/sp-dynamic
main/sp-error main/sp-ucs2 main/sp-row main/sp-anchor-type main/sp-cursor main/sp-bugs main/sp-code main/sp-fib
main/sp_trans main/trigger-compat main/trigger_null main/trigger-trans main/view_grant main/view_alias
main/gis-precise main/gis-json suite/innodb/t/instant_alter suite/innodb/t/innodb-autoinc
plugin/type_inet/type_inet/type_inet4 plugin/type_inet/type_inet/type_inet6 plugin/type_uuid/type_uuid/type_uuid
main/mysqldump
""".split()

# The Oracle compatibility suite (sql_mode=ORACLE: packages and their bodies, its
# types and its stored program syntax), but for its replication and debug files.
ORACLE_FOLDER = 'suite/compat/oracle/t'
SKIPPED_ORACLE = re.compile(r'^(rpl_|binlog_)|debug|memory-leak')

# mysqltest's own commands: never SQL.
COMMANDS = set("""
let eval echo source connect connection disconnect error send reap sleep real_sleep replace_result
replace_column replace_regex query_vertical query vertical_results horizontal_results exit die skip perl
end inc dec system exec write_file append_file cat_file remove_file remove_files_wildcard copy_file
copy_files_wildcard move_file file_exists mkdir rmdir list_files list_files_write_file
list_files_append_file sync_slave_with_master sync_with_master save_master_pos wait_for_slave_to_stop
require result character_set shutdown_server send_eval start_timer end_timer lowercase_result
sorted_result change_user ping query_get_value send_quit result_format assert
""".split())
KEEP = re.compile(r'^(create|insert|replace|update|alter|set)\b', re.I)
SKIP = re.compile(
    r'^(create\s+(or\s+replace\s+)?(database|schema|user|role|server|logfile|tablespace|temporary)\b'
    r'|create\s+(aggregate\s+)?function\s+\S+\s+returns\s+\w+\s+soname'
    r'|set\s+(global|@@global|password|role|default\s+role|sql_log_bin|debug|@@debug|session\s+debug|@@session\.debug)\b'
    r'|alter\s+(database|schema|user|server|instance|system|tablespace|logfile)\b)', re.I)
OTHER_DATABASES = re.compile(r'\b(mysql|information_schema|performance_schema|sys|test)\s*\.', re.I)


def mysqltest_statements(path, depth=0):
    """The statements of a mysqltest file, its included files' too, in order."""
    try:
        text = open(path, encoding='latin-1').read()
    except OSError:
        return
    delimiter = ';'
    pos, n = 0, len(text)
    buf = []
    while pos < n:
        if not ''.join(buf).strip():
            buf = []
            while pos < n and text[pos].isspace():
                pos += 1
            if pos >= n:
                break
            line_end = text.find('\n', pos)
            line_end = n if line_end < 0 else line_end
            line = text[pos:line_end].strip()
            if line.startswith('#') or line.startswith('}'):
                pos = line_end + 1
                continue
            if line.startswith('--'):
                command = line[2:].strip()
                words = command.split(None, 1)
                if words and words[0].lower() == 'delimiter' and len(words) > 1:
                    delimiter = words[1].strip()
                elif words and words[0].lower() == 'source' and len(words) > 1:
                    yield from included(path, words[1].strip(), depth)
                pos = line_end + 1
                continue
            first = re.match(r'[A-Za-z_]+', text[pos:pos + 20])
            if first and first.group(0).lower() in ('if', 'while'):
                brace = text.find('{', pos)
                pos = n if brace < 0 else brace + 1
                continue
        c = text[pos]
        if c in '\'"`':
            end = pos + 1
            while end < n and text[end] != c:
                end += 2 if text[end] == '\\' and c != '`' else 1
            buf.append(text[pos:end + 1])
            pos = end + 1
            continue
        if text.startswith(delimiter, pos):
            statement = ''.join(buf).strip()
            buf = []
            pos += len(delimiter)
            words = statement.split(None, 1)
            if not words:
                continue
            word = words[0].lower()
            if word == 'delimiter' and len(words) > 1:
                delimiter = words[1].strip()
            elif word == 'source' and len(words) > 1:
                yield from included(path, words[1].strip(), depth)
            elif word in COMMANDS or word.startswith(('disable_', 'enable_', '--')):
                pass
            else:
                yield statement
            continue
        buf.append(c)
        pos += 1


def included(path, name, depth):
    # The suites' own include files hold statements; the top-level include/ folder
    # holds the test runner's checks.
    if depth > 3 or '$' in name or name.startswith('include/'):
        return
    for folder in (os.path.dirname(path), os.path.dirname(os.path.dirname(path)), TESTS):
        candidate = os.path.join(folder, name)
        if os.path.isfile(candidate):
            yield from mysqltest_statements(candidate, depth + 1)
            return


def replayed(path):
    for statement in mysqltest_statements(path):
        if '$' in statement or not KEEP.match(statement) or SKIP.match(statement):
            continue
        if OTHER_DATABASES.search(statement):
            continue
        yield statement


class Server:
    def __init__(self, port, folder):
        self.port, self.folder = port, folder
        self.env = dict(os.environ, WINZELK_DB_DIR=folder, WINZELK_DB_PORT=str(port))

    def tool(self, verb):
        subprocess.run([os.path.join(REPO, 'tools', 'db'), verb], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def use_admin(self):
        global USER, PASSWORD
        printed = subprocess.run([os.path.join(REPO, 'tools', 'db'), 'env'], env=self.env, check=True,
                                 capture_output=True, text=True).stdout
        names = dict(word.split('=', 1) for word in printed.split() if '=' in word)
        USER, PASSWORD = names['WINZELK_DB_ADMIN_USER'], names['WINZELK_DB_ADMIN_PASSWORD']
        os.environ['MYSQL_PWD'] = PASSWORD

    def client(self, database=None, extra=()):
        args = ['mariadb', '--no-defaults', '-h', '127.0.0.1', '-P', str(self.port), '-u', USER,
                '--max-allowed-packet=64M']
        args += list(extra)
        if database:
            args.append(database)
        return args

    def run(self, sql, database=None, extra=(), check=True, timeout=600):
        result = subprocess.run(self.client(database, ['--batch', '--skip-column-names', '--force'] + list(extra)),
                                input=sql.encode('utf-8') if isinstance(sql, str) else sql,
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise RuntimeError(result.stderr.decode('utf-8', 'replace'))
        return result

    def rows(self, sql, database=None):
        out = self.run(sql, database).stdout.decode('utf-8', 'surrogateescape')
        return [line.split('\t') for line in out.split('\n') if line]

    def names(self, sql, database=None):
        """Rows of names as the server keeps them: --batch would escape a line break,
        tab or backslash in a name, so the query gives each column as hex."""
        return [[bytes.fromhex(cell).decode('utf-8', 'surrogateescape') for cell in row]
                for row in self.rows(sql, database)]


def comma_text(names):
    return ','.join('"' + name.replace('"', '""') + '"' for name in names)


def snapshot(server, database):
    """What the server shows of every object of a database, by object."""
    tables = server.names("select hex(TABLE_NAME), hex(TABLE_TYPE) from information_schema.TABLES "
                          "where TABLE_SCHEMA = database() order by TABLE_NAME", database)
    routines = server.names("select hex(ROUTINE_TYPE), hex(ROUTINE_NAME) from information_schema.ROUTINES "
                            "where ROUTINE_SCHEMA = database() order by ROUTINE_TYPE, ROUTINE_NAME", database)
    triggers = server.names("select hex(TRIGGER_NAME) from information_schema.TRIGGERS where TRIGGER_SCHEMA = database() "
                            "order by TRIGGER_NAME", database)
    events = server.names("select hex(EVENT_NAME) from information_schema.EVENTS where EVENT_SCHEMA = database() "
                          "order by EVENT_NAME", database)
    queries = []  # (object, aspect, statement, columns left off at the end)

    def quoted(name):
        return '`' + name.replace('`', '``') + '`'

    for name, kind in tables:
        table = quoted(name)
        key = 'table ' + name
        if kind == 'VIEW':
            queries.append((key, 'view definition', 'show create view ' + table, 0))
        elif kind == 'SEQUENCE':
            queries.append((key, 'sequence definition', 'show create sequence ' + table, 0))
            queries.append((key, 'sequence position', 'select * from ' + table, 0))
        else:
            queries.append((key, 'definition', 'show create table ' + table, 0))
            queries.append((key, 'row count', 'select count(*) from ' + table, 0))
            # Every value's stored bytes (hex), visible or not; a system-versioned
            # table's without its row start and end, which are the load's times.
            columns = server.names("select hex(COLUMN_NAME) from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                                  "and TABLE_NAME = '%s'%s order by ORDINAL_POSITION"
                                  % (name.replace('\\', '\\\\').replace("'", "''"),
                                     " and EXTRA not like '%GENERATED%'" if kind == 'SYSTEM VERSIONED' else ''),
                                  database)
            values = ', '.join("ifnull(hex(%s), 'N')" % quoted(c[0]) for c in columns) or "''"
            queries.append((key, 'rows', 'select concat_ws(\',\', %s) from %s' % (values, table), 0))
            if kind != 'SYSTEM VERSIONED':
                queries.append((key, 'checksum', 'checksum table ' + table, 0))
    for kind, name in routines:
        queries.append((kind.lower() + ' ' + name, 'definition', 'show create %s %s' % (kind, quoted(name)), 0))
    for (name,) in triggers:
        queries.append(('trigger ' + name, 'definition', 'show create trigger ' + quoted(name), 1))
    for (name,) in events:
        queries.append(('event ' + name, 'definition', 'show create event ' + quoted(name), 0))
    script = []
    for i, (_, _, statement, _) in enumerate(queries):
        script.append("select '#corpus %d' ;" % i)
        script.append(statement + ' ;')
    out = server.run('\n'.join(script) + '\n', database, check=False).stdout.decode('utf-8', 'surrogateescape')
    answers = collections.defaultdict(list)
    current = None
    for line in out.split('\n'):
        if line.startswith('#corpus '):
            current = int(line.split()[1])
        elif line and current is not None:
            answers[current].append(line)
    objects = collections.OrderedDict()
    for i, (key, aspect, _, skip) in enumerate(queries):
        lines = answers.get(i, [])
        if skip:
            lines = ['\t'.join(line.split('\t')[:-skip]) for line in lines]
        text = '\n'.join(lines).replace(database, '<db>')
        if aspect == 'checksum':
            text = '\t'.join(text.split('\t')[1:])
        if aspect == 'rows':
            text = hashlib.md5('\n'.join(sorted(text.split('\n'))).encode('utf-8', 'surrogateescape')).hexdigest()
        objects.setdefault(key, collections.OrderedDict())[aspect] = text
    return objects


def differences(source, copy):
    """Each object of the source the copy lacks or holds otherwise, with the aspect."""
    out = []
    for key, aspects in source.items():
        if key not in copy:
            out.append((key, 'missing'))
            continue
        for aspect, text in aspects.items():
            if copy[key].get(aspect) == text or (aspect == 'rows' and 'checksum' in aspects):
                continue
            # A MyISAM table's checksum takes in a virtual column's stale bytes.
            if aspect == 'checksum' and copy[key].get('rows') == aspects.get('rows'):
                aspect = 'checksum (rows equal)'
            out.append((key, aspect))
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--keep', action='store_true')
    parser.add_argument('--only', nargs='*')
    args = parser.parse_args()
    if not os.path.isdir(TESTS):
        sys.exit('the server\'s test files are not installed: apt-get install mariadb-test')
    quarim = os.path.join(os.path.abspath(args.build), 'bin', 'quarim')
    if not os.access(quarim, os.X_OK):
        sys.exit('no quarim in ' + args.build)
    port = int(os.environ.get('WINZELK_DB_PORT', '13306')) + 3
    work = tempfile.mkdtemp(prefix='corpus.')
    # The server's own account (when run as root) reaches its folder through this one.
    os.chmod(work, 0o711)
    server = Server(port, os.path.join(work, 'db'))
    server.tool('start')
    server.use_admin()
    report = open('corpus-report.txt', 'w', encoding='utf-8', errors='surrogateescape')
    totals = collections.Counter()
    rows = []
    lost_by_ours_only, lost_by_both, lost_by_theirs_only = [], [], []
    try:
        server.run("set global event_scheduler = off")
        oracle = sorted(os.path.join(ORACLE_FOLDER, f[:-len('.test')])
                        for f in os.listdir(os.path.join(TESTS, ORACLE_FOLDER))
                        if f.endswith('.test') and not SKIPPED_ORACLE.search(f))
        chosen = [c for c in CHOSEN + HELD_OUT + oracle
                  if not args.only or os.path.basename(c) in args.only or c in args.only]
        for index, name in enumerate(chosen):
            path = os.path.join(TESTS, name + '.test')
            if not os.path.isfile(path):
                path = os.path.join(TESTS, name.replace('/t/', '/') + '.test')
            if not os.path.isfile(path):
                print('no such test file: ' + name, file=sys.stderr)
                continue
            base = re.sub(r'\W', '_', os.path.basename(name))[:40]
            source = 'c%03d_%s' % (index, base)
            ours, theirs = 'o' + source[1:], 't' + source[1:]
            for database in (source, ours, theirs):
                server.run('drop database if exists `%s`; create database `%s` character set latin1' % (database, database))
            statements = list(replayed(path))
            replay = 'delimiter $$\n' + ''.join(s + '\n$$\n' for s in statements)
            try:
                server.run(replay.encode('latin-1', 'replace'), source, ['--default-character-set=latin1'], check=False,
                           timeout=300)
            except subprocess.TimeoutExpired:
                print('replay of %s took too long' % name, file=sys.stderr)
            before = snapshot(server, source)
            if not before:
                report.write('%s: nothing made\n' % name)
                continue
            names = [row[0] for row in server.names('select hex(TABLE_NAME) from information_schema.TABLES '
                                                    'where TABLE_SCHEMA = database() order by TABLE_NAME', source)]
            # Ours, as a scheduler runs it.
            script = os.path.join(work, ours + '.sql')
            settings = os.path.join(work, 'quarim.settings')
            with open(settings, 'w', encoding='utf-8') as f:
                f.write('# Quarim settings store 1\n[Software/Veltro/Quarim/DumpOptions/Profiles/Corpus]\n')
                for k, v in (('DumpFile', script), ('LogFileName', script + '.log'), ('SourceCompression', 'No'),
                             ('SourceDatabase', source), ('SourceOptions', '[]'), ('SourcePassword', PASSWORD),
                             ('SourcePort', str(port)), ('SourceServer', '127.0.0.1'), ('SourceTables', comma_text(names)),
                             ('SourceUserName', USER), ('TargetCompression', 'No'), ('TargetDatabase', ours),
                             ('TargetOptions', '[toCreateTables,toTableCreateOptions,toDropTables,toCreateRecords,'
                                               'toExtendedInsert,toDumpToFile,toLogToFile]'), ('TargetPort', '3306')):
                    f.write('%s=sz:%s\n' % (k, v.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')))
            run = subprocess.run([quarim, '/dump', 'dumpname=Corpus'], capture_output=True,
                                 env=dict(os.environ, QUARIM_SETTINGS=settings, QT_QPA_PLATFORM='offscreen'))
            failed = {}
            if run.returncode != 1:
                failed[ours] = 'exit %d: %s' % (run.returncode, run.stderr.decode('utf-8', 'replace').strip())
            their_script = os.path.join(work, theirs + '.sql')
            with open(their_script, 'wb') as f:
                dumped = subprocess.run(['mariadb-dump', '--no-defaults', '-h', '127.0.0.1', '-P', str(port), '-u', USER,
                                         '--routines', '--events', '--triggers', '--hex-blob',
                                         source], stdout=f, stderr=subprocess.PIPE)
            if dumped.returncode != 0:
                failed[theirs] = 'exit %d: %s' % (dumped.returncode, dumped.stderr.decode('utf-8', 'replace').strip())
            # Reloaded as an operator would: the client, stopping at nothing.
            loads = {}
            for database, file, in_database in ((ours, script, None), (theirs, their_script, theirs)):
                if not os.path.exists(file):
                    loads[database] = ['no script']
                    continue
                with open(file, 'rb') as f:
                    load = subprocess.run(server.client(in_database, ['--force']), stdin=f, capture_output=True)
                loads[database] = [l for l in load.stderr.decode('utf-8', 'replace').split('\n') if l.startswith('ERROR')]
            ours_lost = differences(before, snapshot(server, ours))
            theirs_lost = differences(before, snapshot(server, theirs))
            rows.append((name, len(before), len(ours_lost), len(theirs_lost), len(loads[ours]), len(loads[theirs]),
                         ', '.join('%s run failed' % ('ours' if d == ours else 'mariadb-dump') for d in failed)))
            totals['databases'] += 1
            totals['objects'] += len(before)
            totals['ours'] += len(ours_lost)
            totals['theirs'] += len(theirs_lost)
            report.write('== %s (%s): %d objects, %d statements replayed\n' % (name, source, len(before), len(statements)))
            for label, loss, errors, database in (('ours', ours_lost, loads[ours], ours),
                                                  ('mariadb-dump', theirs_lost, loads[theirs], theirs)):
                if database in failed:
                    report.write('  %s run failed, %s\n' % (label, failed[database]))
                for e in errors:
                    report.write('  %s load: %s\n' % (label, e))
                for key, aspect in loss:
                    report.write('  %s: %s: %s\n' % (label, key, aspect))
            ours_set, theirs_set = set(ours_lost), set(theirs_lost)
            lost_by_ours_only += [(name,) + d for d in ours_lost if d not in theirs_set]
            lost_by_both += [(name,) + d for d in ours_lost if d in theirs_set]
            lost_by_theirs_only += [(name,) + d for d in theirs_lost if d not in ours_set]
            print('%-40s %5d objects  ours %3d  mariadb-dump %3d' % (name, len(before), len(ours_lost), len(theirs_lost)),
                  file=sys.stderr)
    finally:
        if not args.keep:
            server.tool('stop')
            shutil.rmtree(work, ignore_errors=True)
        else:
            print('kept: ' + work, file=sys.stderr)
    print('| test file | objects | lost or changed by ours | by mariadb-dump | load errors ours / theirs | |')
    print('|---|---|---|---|---|---|')
    for name, objects, o, t, le_o, le_t, note in rows:
        print('| %s | %d | %d | %d | %d / %d | %s |' % (name, objects, o, t, le_o, le_t, note))
    print('| **%d databases** | %d | %d | %d | | |' % (totals['databases'], totals['objects'], totals['ours'],
                                                      totals['theirs']))
    for title, items in (('Lost or changed by ours alone', lost_by_ours_only), ('Lost or changed by both', lost_by_both),
                         ('Lost or changed by mariadb-dump alone', lost_by_theirs_only)):
        print('\n%s (%d):' % (title, len(items)))
        for name, key, aspect in items:
            print('- %s: %s: %s' % (name, key, aspect))
    report.close()


if __name__ == '__main__':
    main()
