/*
 * Decides how a name is written into a MySQL statement, and reads a quoted name back out of one.
 * NameNeedsQuotes checks the characters first, then looks the lowered name up in the sorted
 * reserved list, which is built once from one comma-separated string, and then in the caller's
 * extra words. QuotedName wraps the name with BacktickedName only when that check says so.
 * QuotedNameEnd works the same on QString views and byte views through one template. UnquotedName
 * must be given the span that QuotedNameEnd found, and it collapses the doubled quotes inside it.
 */
#include "mysqlaccess/names/mysqlnames.h"

#include <algorithm>

namespace mysqlaccess {
namespace {

// The words MariaDB 10.11 will not read as a bare name (its reserved words and the
// select options), sorted; the server test finds any it adds.
const char* const kReservedWords
    = "accessible,add,all,alter,analyze,and,as,asc,asensitive,before,between,bigint,binary,blob,both,by,call,"
      "cascade,case,change,char,character,check,collate,column,condition,constraint,continue,convert,create,"
      "cross,current_date,current_role,current_time,current_timestamp,current_user,cursor,database,databases,"
      "day_hour,day_microsecond,day_minute,day_second,dec,decimal,declare,default,delayed,delete,"
      "delete_domain_id,desc,describe,deterministic,distinct,distinctrow,div,do_domain_ids,double,drop,dual,"
      "each,else,elseif,enclosed,escaped,except,exists,exit,explain,false,fetch,float,float4,float8,for,force,"
      "foreign,from,fulltext,general,grant,group,having,high_priority,hour_microsecond,hour_minute,hour_second,"
      "if,ignore,ignore_domain_ids,ignore_server_ids,in,index,infile,inner,inout,insensitive,insert,int,int1,"
      "int2,int3,int4,int8,integer,intersect,interval,into,is,iterate,join,key,keys,kill,leading,leave,left,"
      "like,limit,linear,lines,load,localtime,localtimestamp,lock,long,longblob,longtext,loop,low_priority,"
      "master_demote_to_replica,master_demote_to_slave,master_heartbeat_period,master_ssl_verify_server_cert,"
      "match,maxvalue,mediumblob,mediumint,mediumtext,middleint,minute_microsecond,minute_second,mod,modifies,"
      "natural,no_write_to_binlog,not,null,numeric,offset,on,optimize,option,optionally,or,order,out,outer,"
      "outfile,over,page_checksum,parse_vcol_expr,partition,portion,position,precision,primary,procedure,purge,"
      "range,read,read_write,reads,real,recursive,ref_system_id,references,regexp,release,rename,repeat,replace,"
      "require,resignal,restrict,return,returning,revoke,right,rlike,row_number,rows,schema,schemas,"
      "second_microsecond,select,sensitive,separator,set,show,signal,slow,smallint,spatial,specific,sql,"
      "sql_big_result,sql_buffer_result,sql_cache,sql_calc_found_rows,sql_no_cache,sql_small_result,"
      "sqlexception,sqlstate,sqlwarning,ssl,starting,stats_auto_recalc,stats_persistent,stats_sample_pages,"
      "straight_join,table,terminated,then,tinyblob,tinyint,tinytext,to,trailing,trigger,true,undo,union,unique,"
      "unlock,unsigned,update,usage,use,using,utc_date,utc_time,utc_timestamp,values,varbinary,varchar,"
      "varcharacter,varying,when,where,while,window,with,write,xor,year_month,zerofill";

// Only ASCII digits, letters and the underscore count as plain. Any other character, an accented
// or Cyrillic letter included, makes the name need quotes: "straße" comes out as "`straße`".
bool plainNameCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

} // namespace

const QStringList& ServerReservedWords()
{
    // The list is split once, on the first call, as a function-local static. The binary search in
    // NameNeedsQuotes only works because the string is sorted and lower case, and mysqlnames_test
    // checks both.
    static const QStringList words = QString::fromLatin1(kReservedWords).split(u',');
    return words;
}

QString BacktickedName(const QString& name)
{
    QString doubled = name;
    // Each backtick becomes two, so "a`b" gives "`a``b`" and "``" gives "``````". An empty name
    // gives "``".
    doubled.replace(u'`', QStringLiteral("``"));
    return u'`' + doubled + u'`';
}

bool NameNeedsQuotes(const QString& name, const QStringList& moreReserved)
{
    // QuotedName therefore returns an empty name unchanged rather than as "``".
    if (name.isEmpty())
        return false;
    // The leading-digit test catches names made only of plain characters that the server would
    // read as a number, such as "2x" or "1e5".
    if (name.front().isDigit() || !std::all_of(name.begin(), name.end(), plainNameCharacter))
        return true;
    const QStringList& reserved = ServerReservedWords();
    // The name is lowered to match the lower-case sorted list, so "Order" finds "order". The
    // caller's words need not be sorted or lower case, so they are compared without regard to case
    // instead.
    return std::binary_search(reserved.begin(), reserved.end(), name.toLower())
        || moreReserved.contains(name, Qt::CaseInsensitive);
}

QString QuotedName(const QString& name, const QStringList& moreReserved)
{
    return NameNeedsQuotes(name, moreReserved) ? BacktickedName(name) : name;
}

namespace {

char16_t unit(QChar c)
{
    return c.unicode();
}

// The byte is taken as unsigned, so a byte above 0x7F keeps its value and is never mistaken for a
// quote.
char16_t unit(char c)
{
    return static_cast<unsigned char>(c);
}

template<typename Text>
qsizetype quotedNameEnd(Text text, qsizetype from)
{
    // The character at `from` picks the closing quote. The other kind of quote is then an ordinary
    // character of the name, so "`a\"b`" ends at 5.
    if (from < 0 || from >= text.size() || (unit(text[from]) != u'`' && unit(text[from]) != u'"'))
        return -1;
    const char16_t quote = unit(text[from]);
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (unit(text[i]) != quote)
            continue;
        // A pair of quotes stands for one quote and is stepped over. Tracing "`a``b` x": i=2 pairs
        // with 3, i=5 is followed by a blank, so the result is 6. A quote in the view's last
        // position always closes the name.
        if (i + 1 < text.size() && unit(text[i + 1]) == quote) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

} // namespace

qsizetype QuotedNameEnd(QStringView text, qsizetype from)
{
    return quotedNameEnd(text, from);
}

qsizetype QuotedNameEnd(QByteArrayView text, qsizetype from)
{
    return quotedNameEnd(text, from);
}

QString UnquotedName(QStringView text, qsizetype from, qsizetype end)
{
    const QChar quote = text[from];
    // The quote comes from text[from], so a double-quoted name collapses doubled double quotes.
    // For "`a``b`" with from 0 and end 6, mid(1, 4) gives "a``b", which becomes "a`b".
    return text.mid(from + 1, end - from - 2).toString().replace(QString(2, quote), QString(quote));
}

} // namespace mysqlaccess
