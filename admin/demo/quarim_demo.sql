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

-- A name that needs backticks, for the database window and the SQL window.
drop table if exists `unit prices`;
create table `unit prices` (id int not null primary key, `unit name` varchar(20) not null, price decimal(10,2))
  engine=MyISAM default charset=utf8mb4;
insert into `unit prices` values (1, 'word', 0.35), (2, 'urgent word', 0.70);

-- The data sheet's tables: a million orders to page through, pictures and texts
-- in BLOBs, every date and time kind, and a table without a primary key.
-- Filled once, from the sequence engine, when the table is made; a second load
-- finds it there and leaves it alone.
create table if not exists orders (
  id int unsigned not null primary key,
  customer varchar(40) not null,
  amount decimal(12,2) not null,
  placed datetime not null,
  status enum('new', 'paid', 'sent', 'it''s late') not null default 'new',
  extras set('gift', 'express', 'insured') not null default '',
  note text
) engine=InnoDB default charset=utf8mb4
  select seq as id, concat('Customer ', seq mod 997) as customer, round((seq mod 10000) / 7, 2) as amount,
         '2020-01-01 00:00:00' + interval (seq * 61) second as placed,
         elt(1 + seq mod 4, 'new', 'paid', 'sent', 'it''s late') as status,
         elt(1 + seq mod 5, '', 'gift', 'express', 'gift,insured', 'express,insured') as extras,
         if(seq mod 3 = 0, null, concat('Order "', seq, '", line one\nline two')) as note
  from seq_1_to_1000000;

drop table if exists documents;
create table documents (
  id int not null primary key,
  title varchar(40) not null,
  kind varchar(10) not null,
  body longblob
) engine=InnoDB default charset=utf8mb4;
insert into documents values
  (1, 'Gradient picture', 'png', x'89504E470D0A1A0A0000000D49484452000000080000000808020000004B6D29DC0000002549444154789C6360606050505070707048484868686858B060C18103071E3C78C030B424005899540167F0518B0000000049454E44AE426082'),
  (2, 'Grey dot', 'jpeg', x'FFD8FFE000104A46494600010101004800480000FFDB004300FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFC2000B080001000101011100FFC40014100100000000000000000000000000000000FFDA0008010100013F10'),
  (3, 'Letter', 'text', 'Dear reader,\r\nthis BLOB holds plain text.\r\n'),
  (4, 'Raw bytes', 'binary', x'000102030405FEFF7F80');

drop table if exists events;
create table events (
  id int not null auto_increment primary key,
  on_day date,
  at_time time,
  starts datetime,
  stamped timestamp null default null
) engine=InnoDB;
insert into events (on_day, at_time, starts, stamped) values
  ('2026-03-07', '14:05:09', '2026-03-07 14:05:09', '2026-03-07 14:05:09'),
  ('2024-02-29', '00:00:00', '2024-02-29 23:59:59', null),
  (null, null, null, null);

drop table if exists visit_log;
create table visit_log (page varchar(60), seen datetime, hits int) engine=InnoDB default charset=utf8mb4;
insert into visit_log values ('/index', '2026-03-07 10:00:00', 3), ('/index', '2026-03-07 10:00:00', 3), ('/about', null, 1);

-- Accounts for the users and privileges window: a clerk with grants at database,
-- table and column level, and an administrator with global privileges. Locked:
-- they are there to be shown, and with a published password another account of
-- the machine would log in with them.
create user if not exists 'demo_clerk'@'localhost' identified by 'demo_clerk' account lock;
alter user 'demo_clerk'@'localhost' account lock;
grant select on quarim_demo.* to 'demo_clerk'@'localhost';
grant insert, update on quarim_demo.colours to 'demo_clerk'@'localhost';
grant update (note) on quarim_demo.all_kinds to 'demo_clerk'@'localhost';
create user if not exists 'demo_admin'@'%' identified by 'demo_admin' account lock;
alter user 'demo_admin'@'%' account lock;
grant select, insert, update, delete, reload, process on *.* to 'demo_admin'@'%';
