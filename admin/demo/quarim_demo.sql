-- Quarim's demo database; loads again on top of itself.
-- all_kinds holds one of every kind of value a dump has to carry unchanged.
create database if not exists quarim_demo default character set utf8mb4;
use quarim_demo;

drop table if exists all_kinds;
create table all_kinds (
  id int unsigned not null auto_increment,
  name varchar(40) not null default '',
  win1251 varchar(40) character set cp1251,
  koi8 text character set koi8r,
  note text,
  data blob,
  raw varbinary(16),
  born date,
  seen datetime,
  big bigint unsigned,
  flags bit(8),
  kind enum('plain', 'it''s', 'say "hi"'),
  tags set('red', 'gr''een', 'blue'),
  amount decimal(30,10),
  ratio double,
  primary key (id),
  index name_prefix (name(10)),
  fulltext note_text (note)
) engine=MyISAM default charset=utf8mb4
  comment='every kind of value: "quoted" and it''s';

insert into all_kinds (name, win1251, koi8, note, data, raw, born, seen, big, flags, kind, tags, amount, ratio) values
  ('Cyrillic', 'Привет, мир', 'Съешь же ещё этих мягких булок', 'text in three code pages',
   x'00010200FF', x'00', '2026-03-07', '2026-03-07 14:05:09', 18446744073709551615, b'10101010',
   'it''s', 'gr''een,blue', 12345678901234567890.0123456789, 1.7976931348623157e308),
  ('Empty strings', '', '', '', '', '', '0000-00-00', '0000-00-00 00:00:00', 0, b'0', 'plain', '',
   0, 0),
  ('Nulls', null, null, null, null, null, null, null, null, null, null, null, null, null),
  ('Quotes', 'апостроф '' и "кавычки"', 'обратная \\ черта', 'line\nbreak and tab\t', x'0D0A00', x'27',
   '1000-01-01', '9999-12-31 23:59:59', 1, b'11111111', 'say "hi"', 'red', -0.0000000001,
   -2.2250738585072014e-308);

-- Small tables beside it, so that a dump has something quick to carry.
drop table if exists colours;
create table colours (id int not null primary key, name varchar(20) not null) engine=InnoDB default charset=utf8mb4;
insert into colours values (1, 'red'), (2, 'green'), (3, 'blue');

-- Accounts for the users and privileges window: a clerk with grants at database,
-- table and column level, and an administrator with global privileges.
create user if not exists 'demo_clerk'@'localhost' identified by 'demo_clerk';
grant select on quarim_demo.* to 'demo_clerk'@'localhost';
grant insert, update on quarim_demo.colours to 'demo_clerk'@'localhost';
grant update (note) on quarim_demo.all_kinds to 'demo_clerk'@'localhost';
create user if not exists 'demo_admin'@'%' identified by 'demo_admin';
grant select, insert, update, delete, reload, process on *.* to 'demo_admin'@'%';
