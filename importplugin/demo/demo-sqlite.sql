-- The demo's SQLite data source for the import wizard (tools/demo builds it with sqlite3).
create table customers (
  id integer not null,
  name varchar(60) not null,
  city varchar(40),
  born date,
  registered timestamp,
  balance numeric(12,2),
  photo blob
);
create unique index customers_name on customers (name);
create unique index "primary" on customers (id);
insert into customers values (1, 'Sean O''Brien', 'Dublin', '1971-03-17', '2021-06-01 09:30:00', 1234.50, x'89504E470D0A1A0A');
insert into customers values (2, 'Анна Каренина', 'Москва', '1985-11-02', '2022-01-15 17:05:42', -20.75, x'00FF00');
insert into customers values (3, 'Jürgen Weiß', 'Köln', NULL, '2023-12-31 23:59:59', 0.00, x'');
insert into customers values (4, 'Иван Петров', NULL, '1999-01-01', NULL, NULL, NULL);

create table orders (
  id integer not null,
  customer integer not null,
  ordered date,
  amount numeric(10,2),
  note text
);
create index orders_customer on orders (customer);
insert into orders values (1, 1, '2024-02-29', 99.90, 'Express, please');
insert into orders values (2, 2, '2024-03-01', 15.00, 'Доставка до двери');
insert into orders values (3, 2, '2024-03-02', 7.25, '');
insert into orders values (4, 3, '2024-03-03', 120.00, NULL);
