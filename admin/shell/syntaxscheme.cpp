#include "admin/shell/syntaxscheme.h"

#include "platform/replacingfile.h"

#include <QFile>

namespace quarim {
namespace {

const QString kSchemeHeader = QStringLiteral("# Quarim syntax scheme 1");
const QString kBlockPrefix = QStringLiteral("block ");
const QString kGroup = QStringLiteral("group ");
const QString kStyle = QStringLiteral("style ");
const QString kWords = QStringLiteral("words ");

// The words a MariaDB server reserves: as names they need backticks.
const char* const kMariaDbReserved
    = "accessible,add,all,alter,analyze,and,as,asc,asensitive,before,between,bigint,binary,blob,both,by,call,"
      "cascade,case,change,char,character,check,collate,column,condition,constraint,continue,convert,create,cross,"
      "current_date,current_role,current_time,current_timestamp,current_user,cursor,database,databases,day_hour,"
      "day_microsecond,day_minute,day_second,dec,decimal,declare,default,delayed,delete,delete_domain_id,desc,"
      "describe,deterministic,distinct,distinctrow,div,do_domain_ids,double,drop,dual,each,else,elseif,enclosed,"
      "escaped,except,exists,exit,explain,false,fetch,float,float4,float8,for,force,foreign,from,fulltext,general,"
      "grant,group,having,high_priority,hour_microsecond,hour_minute,hour_second,if,ignore,ignore_domain_ids,"
      "ignore_server_ids,in,index,infile,inner,inout,insensitive,insert,int,int1,int2,int3,int4,int8,integer,"
      "intersect,interval,into,is,iterate,join,key,keys,kill,leading,leave,left,like,limit,linear,lines,load,"
      "localtime,localtimestamp,lock,long,longblob,longtext,loop,low_priority,master_heartbeat_period,"
      "master_ssl_verify_server_cert,match,maxvalue,mediumblob,mediumint,mediumtext,middleint,minute_microsecond,"
      "minute_second,mod,modifies,natural,not,no_write_to_binlog,null,numeric,offset,on,optimize,option,"
      "optionally,or,order,out,outer,outfile,over,page_checksum,parse_vcol_expr,partition,position,precision,"
      "primary,procedure,purge,range,read,reads,read_write,real,recursive,ref_system_id,references,regexp,release,"
      "rename,repeat,replace,require,resignal,restrict,return,returning,revoke,right,rlike,rows,schema,schemas,"
      "second_microsecond,select,sensitive,separator,set,show,signal,slow,smallint,spatial,specific,sql,"
      "sqlexception,sqlstate,sqlwarning,sql_big_result,sql_calc_found_rows,sql_small_result,ssl,starting,"
      "stats_auto_recalc,stats_persistent,stats_sample_pages,straight_join,table,terminated,then,tinyblob,tinyint,"
      "tinytext,to,trailing,trigger,true,undo,union,unique,unlock,unsigned,update,usage,use,using,utc_date,"
      "utc_time,utc_timestamp,values,varbinary,varchar,varcharacter,varying,when,where,while,window,with,write,"
      "xor,year_month,zerofill";

} // namespace

TSyntaxScheme TSyntaxScheme::defaultScheme()
{
    TSyntaxScheme scheme;
    TSyntaxBlock block{QStringLiteral("SQL"), {}};
    block.Groups.push_back(
        {QStringLiteral("Reserved"), QStringLiteral("bold"), QString::fromLatin1(kMariaDbReserved).split(QLatin1Char(','))});
    scheme.Blocks.push_back(block);
    return scheme;
}

QString TSyntaxScheme::toText() const
{
    QString out = kSchemeHeader + QLatin1Char('\n');
    for (const TSyntaxBlock& block : Blocks) {
        out += kBlockPrefix + block.Name + QLatin1Char('\n');
        for (const TKeywordGroup& group : block.Groups) {
            out += kGroup + group.Name + QLatin1Char('\n');
            out += kStyle + group.Style + QLatin1Char('\n');
            out += kWords + group.Words.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
    }
    return out;
}

bool TSyntaxScheme::fromText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty() || lines.first().trimmed() != kSchemeHeader)
        return false;
    std::vector<TSyntaxBlock> blocks;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(kBlockPrefix)) {
            blocks.push_back({line.mid(kBlockPrefix.size()), {}});
            continue;
        }
        if (blocks.empty())
            return false;
        auto& groups = blocks.back().Groups;
        if (line.startsWith(kGroup)) {
            groups.push_back({line.mid(kGroup.size()), {}, {}});
        } else if (!groups.empty() && line.startsWith(kStyle)) {
            groups.back().Style = line.mid(kStyle.size());
        } else if (!groups.empty() && line.startsWith(kWords)) {
            groups.back().Words = line.mid(kWords.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (!groups.empty() && (line == kStyle.trimmed() || line == kWords.trimmed())) {
            continue; // empty style or word list
        } else {
            return false;
        }
    }
    Blocks = std::move(blocks);
    return true;
}

bool TSyntaxScheme::loadFromFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && fromText(QString::fromUtf8(file.readAll()));
}

bool TSyntaxScheme::saveToFile(const QString& fileName) const
{
    return platform::replaceFile(fileName, toText().toUtf8()).isEmpty();
}

QStringList GetReservedWords(const TSyntaxScheme& scheme)
{
    QStringList words;
    if (scheme.Blocks.empty())
        return words;
    for (const TKeywordGroup& group : scheme.Blocks.front().Groups) {
        if (group.Name.toLower() != QLatin1String("reserved"))
            continue;
        words.clear();
        for (const QString& word : group.Words)
            words << word.trimmed().toLower();
    }
    words.removeAll(QString());
    words.sort();
    words.removeDuplicates();
    return words;
}

} // namespace quarim
