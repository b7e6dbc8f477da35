/*
 * Holds the reserved words a target identifier is quoted for, and checks whether MySQL takes a
 * name. ImportReservedWords turns the comma text into a sorted list without duplicates once, on
 * first use, and QuoteIdent hands that list to mysqlaccess::QuotedName for each identifier.
 * IdentifierProblem tests a name in a fixed order and returns the first reason it fails, or an
 * empty string.
 */
#include "importplugin/myconsts.h"

#include "mysqlaccess/names/mysqlnames.h"

namespace ilquent {

// One comma text, split by ImportReservedWords, so a word added anywhere in it still comes out
// sorted and only once.
const char* const kImportReservedWordsText
    = "action,add,after,aggregate,all,alter,and,as,asc,auto_increment,avg,avg_row_length,between,bigint,binary,bit,"
      "blob,bool,both,by,cascade,case,change,char,character,check,checksum,column,columns,comment,constraint,create,"
      "cross,current_date,current_time,current_timestamp,data,database,databases,date,datetime,day,day_hour,"
      "day_minute,day_second,dayofmonth,dayofweek,dayofyear,dec,decimal,default,delay_key_write,delayed,delete,desc,"
      "describe,distinct,distinctrow,double,drop,else,enclosed,end,enum,escape,escaped,exists,explain,fields,file,"
      "first,float,float4,float8,flush,for,foreign,from,full,function,global,grant,grants,group,having,heap,"
      "high_priority,hosts,hour,hour_minute,hour_second,identified,if,ignore,in,index,infile,inner,insert,insert_id,"
      "int,int1,int2,int3,int4,int8,integer,interval,into,is,isam,join,key,keys,kill,last_insert_id,leading,left,"
      "length,like,limit,lines,load,local,lock,logs,long,longblob,longtext,low_priority,match,max,max_rows,mediumblob,"
      "mediumint,mediumtext,middleint,min_rows,minute,minute_second,modify,month,monthname,myisam,natural,no,not,null,"
      "numeric,on,optimize,option,optionally,or,order,outer,outfile,pack_keys,partial,password,precision,primary,"
      "privileges,procedure,process,processlist,read,real,references,regexp,reload,rename,replace,restrict,returns,"
      "revoke,rlike,row,rows,second,select,set,show,shutdown,smallint,soname,sql_big_result,sql_big_selects,"
      "sql_big_tables,sql_log_off,sql_log_update,sql_low_priority_,sql_select_limit,sql_small_result,sql_warnings,"
      "starting,status,straight_join,string,table,tables,temporary,terminated,text,then,time,timestamp,tinyblob,"
      "tinyint,tinytext,to,trailing,type,unique,unlock,unsigned,update,updates,usage,use,using,values,varbinary,"
      "varchar,variables,varying,when,where,with,write,year,year_month,zerofill";

const QStringList& ImportReservedWords()
{
    // Built on the first call only; a function-local static is initialized once even with several
    // threads, and the returned reference stays valid for the program's life.
    static const QStringList words = [] {
        QStringList list = QString::fromLatin1(kImportReservedWordsText).split(QLatin1Char(','));
        // Sorting first leaves one sorted list after removeDuplicates, which keeps each word's
        // first place.
        list.sort();
        list.removeDuplicates();
        return list;
    }();
    return words;
}

QString QuoteIdent(const QString& identifier)
{
    return mysqlaccess::QuotedName(identifier, ImportReservedWords());
}

QString IdentifierProblem(const QString& name)
{
    // The checks run in this order and the first failing one gives the reason: a 70-unit name
    // holding a surrogate pair is reported for the character beyond U+FFFF, not for its length.
    constexpr qsizetype kMaxCharacters = 64;
    if (name.isEmpty())
        return QStringLiteral("it is empty");
    if (name.contains(QChar(0)))
        return QStringLiteral("it holds a NUL character");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isSurrogate(); }))
        return QStringLiteral("it holds a character beyond U+FFFF");
    // Without surrogates every UTF-16 unit is one character.
    if (name.size() > kMaxCharacters)
        return QStringLiteral("it is longer than 64 characters");
    // back() needs a non-empty name, which the first check ensures; only U+0020 is tested, so a
    // trailing tab passes.
    if (name.back() == QLatin1Char(' '))
        return QStringLiteral("it ends with a blank");
    return {};
}

} // namespace ilquent
