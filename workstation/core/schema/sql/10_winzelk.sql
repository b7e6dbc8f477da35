-- Main database of the workstation, winzelk: modules, module commands and scripts,
-- workplace, operators, configuration, payments and their reference tables, cash
-- registers, the shift report tables and the archive tables.
-- Statements elsewhere name this database as "winzelk" literally, so the name is fixed.
-- Loads again on top of itself: nothing here drops or changes existing data.
SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS winzelk DEFAULT CHARACTER SET cp1251;
USE winzelk;

-- Module programs of the hub; run = 1 marks those that belong to this workplace.
CREATE TABLE IF NOT EXISTS modules (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  bar_name varchar(32) NOT NULL DEFAULT '',
  file_name varchar(255) NOT NULL DEFAULT '',
  run tinyint NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Command templates of the module programs, keyed by hub command code.
CREATE TABLE IF NOT EXISTS commands (
  code int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  data text,
  PRIMARY KEY (code)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS scripts (
  number int NOT NULL,
  script text,
  comment varchar(255) NOT NULL DEFAULT '',
  PRIMARY KEY (number)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- One row per workplace. The configuration window inserts a row with only its key and
-- receipt_number, so every other column has a default.
CREATE TABLE IF NOT EXISTS workplace (
  depart int NOT NULL,
  number int NOT NULL,
  name varchar(128) NOT NULL DEFAULT '',
  address varchar(255) NOT NULL DEFAULT '',
  oper_id int NOT NULL DEFAULT 0,
  oper_dt datetime NULL DEFAULT NULL,
  receipt_number int NOT NULL DEFAULT 0,
  admin_password varchar(255) NOT NULL DEFAULT '',
  cash_oper_password varchar(32) NOT NULL DEFAULT '',
  cash_admin_password varchar(32) NOT NULL DEFAULT '',
  cash_oper_number int NOT NULL DEFAULT 0,
  printer_type int NOT NULL DEFAULT 0,
  printer_index int NOT NULL DEFAULT 0,
  font_name varchar(64) NOT NULL DEFAULT '',
  font_size int NOT NULL DEFAULT 0,
  smena_number int NOT NULL DEFAULT 0,
  PRIMARY KEY (depart, number)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- "replace operators set id = 0, ..." makes the server assign the next id.
CREATE TABLE IF NOT EXISTS operators (
  id int NOT NULL AUTO_INCREMENT,
  name varchar(64) NOT NULL DEFAULT '',
  oper_code int NOT NULL DEFAULT 0,
  cash_section int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- A single row; the payments list joins it into every row it shows.
CREATE TABLE IF NOT EXISTS config (
  NDS int NOT NULL DEFAULT 18,
  time_offset int NOT NULL DEFAULT 7,
  Organization varchar(255) NOT NULL DEFAULT '',
  Unit varchar(255) NOT NULL DEFAULT '',
  Subunit varchar(255) NOT NULL DEFAULT '',
  mphone_prefix varchar(32) NOT NULL DEFAULT ''
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Payments and refunds; money in kopecks. InnoDB: a payment and its Internet-centre
-- updates are written in one transaction.
CREATE TABLE IF NOT EXISTS payments (
  id int NOT NULL AUTO_INCREMENT,
  wp_depart int NOT NULL DEFAULT 0,
  wp_number int NOT NULL DEFAULT 0,
  oper_id int NOT NULL DEFAULT 0,
  oper_name varchar(64) NOT NULL DEFAULT '',
  oper_dt datetime NULL DEFAULT NULL,
  smena_number int NOT NULL DEFAULT 0,
  cash_id int NOT NULL DEFAULT 0,
  cash_section int NOT NULL DEFAULT 0,
  cash_factory_num varchar(32) NOT NULL DEFAULT '',
  cash_registr_num varchar(32) NOT NULL DEFAULT '',
  pay_code int NOT NULL DEFAULT 0,
  pay_source int NOT NULL DEFAULT 1,
  pay_source_number int NOT NULL DEFAULT -1,
  cash_dt datetime NULL DEFAULT NULL,
  cash_get int NOT NULL DEFAULT 0,
  pay_dt datetime NULL DEFAULT NULL,
  pay_cost int NOT NULL DEFAULT 0,
  pay_nnds int NOT NULL DEFAULT 0,
  pay_attribute varchar(255) NULL DEFAULT NULL,
  pay_refund int NOT NULL DEFAULT 0,
  id_parent_refund int NOT NULL DEFAULT 0,
  id_child_refund int NOT NULL DEFAULT 0,
  nominal_id int NOT NULL DEFAULT 0,
  client_type int NOT NULL DEFAULT 0,
  client_name varchar(128) NOT NULL DEFAULT '',
  client_phone varchar(32) NULL DEFAULT NULL,
  client_account varchar(64) NULL DEFAULT NULL,
  client_session_id int NOT NULL DEFAULT 0,
  client_wp_number int NOT NULL DEFAULT 0,
  ext1_id int NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY payments_shift (wp_depart, wp_number, oper_dt, smena_number),
  KEY payments_shift_number (wp_depart, wp_number, smena_number, oper_dt),
  KEY payments_unsent (wp_depart, wp_number, ext1_id),
  KEY payments_code (wp_depart, wp_number, pay_code, oper_dt),
  KEY payments_pay_dt (pay_dt),
  KEY payments_session (client_session_id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS paytypes (
  code int NOT NULL,
  name varchar(128) NOT NULL DEFAULT '',
  short_name varchar(32) NOT NULL DEFAULT '',
  parent_code int NOT NULL DEFAULT 0,
  significance int NULL DEFAULT 0,
  cost int NOT NULL DEFAULT 0,
  unit int NOT NULL DEFAULT 1,
  receive int NOT NULL DEFAULT 0,
  refund int NOT NULL DEFAULT 0,
  nds_input int NOT NULL DEFAULT 0,
  phone_input int NOT NULL DEFAULT 0,
  account_input int NOT NULL DEFAULT 0,
  attr_input int NOT NULL DEFAULT 0,
  pay_sources int NOT NULL DEFAULT 1,
  phone_length int NOT NULL DEFAULT 0,
  account_length int NOT NULL DEFAULT 0,
  attr_length int NOT NULL DEFAULT 0,
  attr_field_name varchar(64) NOT NULL DEFAULT '',
  attr_prefix varchar(32) NOT NULL DEFAULT '',
  attr_is_number tinyint NOT NULL DEFAULT 0,
  date_interval_input tinyint NOT NULL DEFAULT 0,
  print_on_check tinyint NOT NULL DEFAULT 0,
  send_to_DB tinyint NOT NULL DEFAULT 0,
  check_type int NOT NULL DEFAULT 0,
  vendor_code int NULL DEFAULT NULL,
  report_number int NOT NULL DEFAULT 0,
  skidka int NOT NULL DEFAULT 0,
  script int NOT NULL DEFAULT 0,
  element_on_payin_form varchar(64) NOT NULL DEFAULT '',
  PRIMARY KEY (code),
  KEY paytypes_parent (parent_code)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS paytype_script (
  id int NOT NULL AUTO_INCREMENT,
  paytype_code int NOT NULL DEFAULT 0,
  field_name varchar(32) NOT NULL DEFAULT '',
  script_number int NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY paytype_script_code (paytype_code)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- The FROM-and-WHERE part of the count of payments waiting for export.
CREATE TABLE IF NOT EXISTS pay_sql (
  sql_text text
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Reference tables of payments. significance is one bit per row in clienttypes,
-- paysource and refundtypes.
CREATE TABLE IF NOT EXISTS clienttypes (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  short_name varchar(32) NOT NULL DEFAULT '',
  significance int NOT NULL DEFAULT 0,
  use_in_tlg int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS paysource (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  short_doc_name varchar(32) NOT NULL DEFAULT '',
  significance int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS refundtypes (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  shortname varchar(32) NOT NULL DEFAULT '',
  significance int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS units (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  short_name varchar(16) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS checktypes (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- is_agent 0: the own company's group (Mrv in the reports); other values: agents.
CREATE TABLE IF NOT EXISTS vendor (
  id int NOT NULL,
  vendor_code int NOT NULL DEFAULT 0,
  name varchar(128) NOT NULL DEFAULT '',
  is_agent int NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY vendor_code (vendor_code)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Price lists; min/max_attr_value are compared as numbers (value+0).
CREATE TABLE IF NOT EXISTS nominals (
  id int NOT NULL AUTO_INCREMENT,
  code int NOT NULL DEFAULT 0,
  nominal int NOT NULL DEFAULT 0,
  name varchar(128) NULL DEFAULT NULL,
  attr_is_number tinyint NOT NULL DEFAULT 0,
  min_attr_value varchar(32) NOT NULL DEFAULT '0',
  max_attr_value varchar(32) NOT NULL DEFAULT '0',
  PRIMARY KEY (id),
  KEY nominals_code (code)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Databases made before: a nominal without a description is NULL, and a payment
-- type's order may be unset (it then sorts last when the list renumbers).
ALTER TABLE nominals MODIFY name varchar(128) NULL DEFAULT NULL;
ALTER TABLE paytypes MODIFY significance int NULL DEFAULT 0;

-- Cash registers; status 0: installed and allowed at the workplace.
CREATE TABLE IF NOT EXISTS cashlist (
  id_cash int NOT NULL,
  factory_number varchar(32) NOT NULL DEFAULT '',
  registr_number varchar(32) NOT NULL DEFAULT '',
  name varchar(64) NOT NULL DEFAULT '',
  status int NOT NULL DEFAULT 0,
  WP_DEPART int NOT NULL DEFAULT 0,
  WP_NUMBER int NOT NULL DEFAULT 0,
  PRIMARY KEY (id_cash),
  KEY cashlist_factory (factory_number)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- One row per shift and register; roubles as floating-point numbers. A shift is open
-- while both restend columns are NULL; an encashment is pending while both encash
-- columns are NULL. numbered_by_kkm: 1 when the register gave the shift its number,
-- 0 when the database did (the register did not say), NULL when not recorded.
-- z_in_doubt: set while a Z sent for the shift has no known outcome (unanswered, or
-- the register went with it): the register's shift number read before that Z, -1
-- when it did not say; NULL when no Z is in doubt.
CREATE TABLE IF NOT EXISTS report_mc12 (
  mc12_id int NOT NULL AUTO_INCREMENT,
  mc12_date datetime NULL DEFAULT NULL,
  mc12_number varchar(64) NOT NULL DEFAULT '',
  cash_id int NOT NULL DEFAULT 0,
  depart int NOT NULL DEFAULT 0,
  number int NOT NULL DEFAULT 0,
  smena_date date NULL DEFAULT NULL,
  smena_number int NOT NULL DEFAULT 0,
  oper_id int NOT NULL DEFAULT 0,
  oper_name varchar(64) NOT NULL DEFAULT '',
  EXT_ID int NOT NULL DEFAULT 0,
  restbgn_mrv double NULL DEFAULT NULL,
  restbgn_agents double NULL DEFAULT NULL,
  revenue_mrv double NULL DEFAULT NULL,
  revenue_agents double NULL DEFAULT NULL,
  encash_mrv double NULL DEFAULT NULL,
  encash_agents double NULL DEFAULT NULL,
  refund_mrv double NULL DEFAULT NULL,
  refund_agents double NULL DEFAULT NULL,
  restend_mrv double NULL DEFAULT NULL,
  restend_agents double NULL DEFAULT NULL,
  numbered_by_kkm tinyint NULL DEFAULT NULL,
  z_in_doubt int NULL DEFAULT NULL,
  PRIMARY KEY (mc12_id),
  KEY report_mc12_shift (cash_id, depart, number, smena_number),
  KEY report_mc12_day (depart, number, smena_date)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS report_mc12pay (
  reg_id int NOT NULL DEFAULT 0,
  vid int NOT NULL DEFAULT 0,
  pay_count int NOT NULL DEFAULT 0,
  summa double NOT NULL DEFAULT 0,
  nds double NOT NULL DEFAULT 0,
  client int NOT NULL DEFAULT 0,
  KEY report_mc12pay_reg (reg_id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS report_km6 (
  oper varchar(64) NOT NULL DEFAULT '',
  cash_registr bigint NOT NULL DEFAULT 0,
  cash_factory bigint NOT NULL DEFAULT 0,
  cash_id int NOT NULL DEFAULT 0,
  smena_date date NULL DEFAULT NULL,
  smena_number int NOT NULL DEFAULT 0,
  time_begin datetime NULL DEFAULT NULL,
  time_end datetime NULL DEFAULT NULL,
  depart int NOT NULL DEFAULT 0,
  number int NOT NULL DEFAULT 0,
  counter_sum_begin double NOT NULL DEFAULT 0,
  counter_sum_end double NOT NULL DEFAULT 0,
  KEY report_km6_shift (cash_id, depart, number, smena_number),
  KEY report_km6_day (depart, number, smena_date)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Payment types of the shift reports. The shift report window drops and recreates it
-- with its own statement whenever it disagrees with paytypes; this is the same shape.
CREATE TABLE IF NOT EXISTS detail_list (
  code int(10) unsigned,
  short_name char(18),
  show_expand_nominal tinyint DEFAULT '0',
  PRIMARY KEY (code),
  UNIQUE code (code)
) DEFAULT CHARSET=cp1251;

-- Read by the shift report window only.
CREATE TABLE IF NOT EXISTS tmp_quasor (
  nominal int NOT NULL DEFAULT 0,
  used_count int NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Archives: rows are copied with "INSERT INTO x_arch SELECT * FROM x", so the columns
-- must be those of the source table in the same order; LIKE guarantees it.
CREATE TABLE IF NOT EXISTS payments_arch LIKE payments;
CREATE TABLE IF NOT EXISTS report_mc12_arch LIKE report_mc12;
CREATE TABLE IF NOT EXISTS report_km6_arch LIKE report_km6;

-- Databases made before: the shift's numbering, in the archive first, which takes
-- the rows column for column.
ALTER TABLE report_mc12_arch ADD COLUMN IF NOT EXISTS numbered_by_kkm tinyint NULL DEFAULT NULL;
ALTER TABLE report_mc12 ADD COLUMN IF NOT EXISTS numbered_by_kkm tinyint NULL DEFAULT NULL;
ALTER TABLE report_mc12_arch ADD COLUMN IF NOT EXISTS z_in_doubt int NULL DEFAULT NULL;
ALTER TABLE report_mc12 ADD COLUMN IF NOT EXISTS z_in_doubt int NULL DEFAULT NULL;
