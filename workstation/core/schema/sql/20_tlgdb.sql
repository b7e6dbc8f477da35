-- Telegram database, tlgdb: the telegram rows, the workplace stencils and the
-- reference tables of telegram entry, pricing and statistics.
-- Statements elsewhere name this database as "tlgdb" literally, so the name is fixed.
-- Loads again on top of itself: nothing here drops or changes existing data.
SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS tlgdb DEFAULT CHARACTER SET cp1251;
USE tlgdb;

-- One row per telegram, outgoing (direct 0) or incoming (direct 1). The _POS/_LEN pairs
-- locate the sections inside text. The last columns receive the cost of the tariff
-- components whose TWS_NAME names them; a tariff row naming another column needs that
-- column added here. A replaced row takes the defaults for every column not written.
CREATE TABLE IF NOT EXISTS tlg (
  id int NOT NULL AUTO_INCREMENT,
  tws int NOT NULL DEFAULT 0,
  os int NOT NULL DEFAULT 0,
  direct int NOT NULL DEFAULT 0,
  status int NOT NULL DEFAULT -1,
  refund int NOT NULL DEFAULT 0,
  OUT_NUMBER int NOT NULL DEFAULT 0,
  DAY_NUMBER int NULL DEFAULT NULL,
  DATETIME datetime NULL DEFAULT NULL,
  datetime_send datetime NULL DEFAULT NULL,
  WORDS int NOT NULL DEFAULT 0,
  SUMMA int NOT NULL DEFAULT 0,
  T_CLIENT int NOT NULL DEFAULT 0,
  T_VTLG int NOT NULL DEFAULT 0,
  CATEGORY int NOT NULL DEFAULT 0,
  trans_type int NOT NULL DEFAULT 1,
  D_INDEX varchar(16) NOT NULL DEFAULT '',
  TO_OS int NOT NULL DEFAULT 0,
  COUNTRY int NOT NULL DEFAULT 0,
  MREGION int NOT NULL DEFAULT 0,
  OPER_ID int NOT NULL DEFAULT 0,
  OPER_DT datetime NULL DEFAULT NULL,
  OPERNAME varchar(64) NOT NULL DEFAULT '',
  text mediumtext,
  payment_id int NOT NULL DEFAULT 0,
  TEXT_POS int NOT NULL DEFAULT 0,
  TEXT_LEN int NOT NULL DEFAULT 0,
  SO_POS int NOT NULL DEFAULT 0,
  SO_LEN int NOT NULL DEFAULT 0,
  TITLE_POS int NOT NULL DEFAULT 0,
  TITLE_LEN int NOT NULL DEFAULT 0,
  CASH_POS int NOT NULL DEFAULT 0,
  CASH_LEN int NOT NULL DEFAULT 0,
  ADDRES_POS int NOT NULL DEFAULT 0,
  ADDRES_LEN int NOT NULL DEFAULT 0,
  TOWN_POS int NOT NULL DEFAULT 0,
  TOWN_LEN int NOT NULL DEFAULT 0,
  OS_POS int NOT NULL DEFAULT 0,
  OS_LEN int NOT NULL DEFAULT 0,
  PROV_POS int NOT NULL DEFAULT 0,
  PROV_LEN int NOT NULL DEFAULT 0,
  DISTR_POS int NOT NULL DEFAULT 0,
  DISTR_LEN int NOT NULL DEFAULT 0,
  RES_POS int NOT NULL DEFAULT 0,
  RES_LEN int NOT NULL DEFAULT 0,
  SIGN_POS int NOT NULL DEFAULT 0,
  SIGN_LEN int NOT NULL DEFAULT 0,
  SLOV int NOT NULL DEFAULT 0,
  TLGP int NOT NULL DEFAULT 0,
  UVED int NOT NULL DEFAULT 0,
  KOPI int NOT NULL DEFAULT 0,
  LUKS int NOT NULL DEFAULT 0,
  file_day char(4) NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY tlg_shift (os, tws, OPER_DT),
  KEY tlg_datetime (DATETIME),
  KEY tlg_datetime_send (datetime_send),
  KEY tlg_stat (datetime_send, direct, refund, T_VTLG, CATEGORY, T_CLIENT, MREGION, trans_type, SUMMA, WORDS,
    payment_id),
  KEY tlg_out_number (OUT_NUMBER),
  KEY tlg_payment (payment_id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- file_day: the office's day ("MMDD") that named an outgoing telegram's file when it was
-- written; the link program's answers come under that name, whatever the office's
-- offset is by then. Databases made before get it here.
ALTER TABLE tlg ADD COLUMN IF NOT EXISTS file_day char(4) NULL DEFAULT NULL;

-- Stencils and telegram settings of each workplace.
CREATE TABLE IF NOT EXISTS tlg_workplace (
  wp_depart int NOT NULL,
  wp_number int NOT NULL,
  headline_stencil text,
  mtlg_head_stencil text,
  tlg_file_stencil text,
  perevod_file_stencil text,
  mtlg_file_stencil text,
  tlg_copy_stencil text,
  from_town varchar(64) NOT NULL DEFAULT '',
  from_index varchar(16) NOT NULL DEFAULT '',
  crs_index int NOT NULL DEFAULT 0,
  tlg_pay_type_code int NOT NULL DEFAULT 0,
  tlg_pay_type_code_m int NOT NULL DEFAULT 0,
  m_index varchar(16) NOT NULL DEFAULT '',
  PRIMARY KEY (wp_depart, wp_number)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Domestic tariff components; the value columns are V + client type + region + kind
-- (1 ordinary, 2 urgent, 3 letter-telegram), in kopecks.
CREATE TABLE IF NOT EXISTS tarif (
  id int NOT NULL,
  GRADE int NOT NULL DEFAULT 0,
  action int NOT NULL DEFAULT 0,
  TWS_NAME varchar(4) NOT NULL DEFAULT '',
  MENU varchar(40) NOT NULL DEFAULT '',
  formula_type int NOT NULL DEFAULT 0,
  SV_NAME varchar(40) NOT NULL DEFAULT '',
  SV_KOD varchar(16) NOT NULL DEFAULT '',
  SVC_NAME varchar(40) NOT NULL DEFAULT '',
  SVW_NAME varchar(40) NOT NULL DEFAULT '',
  DX_NAME varchar(40) NOT NULL DEFAULT '',
  DX_KOD varchar(16) NOT NULL DEFAULT '',
  CASH_MENU varchar(40) NOT NULL DEFAULT '',
  M_LEFT int NOT NULL DEFAULT 0,
  M_TOP int NOT NULL DEFAULT 0,
  PICTURE varchar(64) NOT NULL DEFAULT '',
  P_LEFT int NOT NULL DEFAULT 0,
  P_TOP int NOT NULL DEFAULT 0,
  UNIT varchar(16) NOT NULL DEFAULT '',
  U_LEFT int NOT NULL DEFAULT 0,
  U_TOP int NOT NULL DEFAULT 0,
  FORMULA varchar(64) NOT NULL DEFAULT '',
  V111 int NOT NULL DEFAULT 0,
  V112 int NOT NULL DEFAULT 0,
  V113 int NOT NULL DEFAULT 0,
  V121 int NOT NULL DEFAULT 0,
  V122 int NOT NULL DEFAULT 0,
  V123 int NOT NULL DEFAULT 0,
  V131 int NOT NULL DEFAULT 0,
  V132 int NOT NULL DEFAULT 0,
  V133 int NOT NULL DEFAULT 0,
  V141 int NOT NULL DEFAULT 0,
  V142 int NOT NULL DEFAULT 0,
  V143 int NOT NULL DEFAULT 0,
  V151 int NOT NULL DEFAULT 0,
  V152 int NOT NULL DEFAULT 0,
  V153 int NOT NULL DEFAULT 0,
  V161 int NOT NULL DEFAULT 0,
  V162 int NOT NULL DEFAULT 0,
  V163 int NOT NULL DEFAULT 0,
  V171 int NOT NULL DEFAULT 0,
  V172 int NOT NULL DEFAULT 0,
  V173 int NOT NULL DEFAULT 0,
  V211 int NOT NULL DEFAULT 0,
  V212 int NOT NULL DEFAULT 0,
  V213 int NOT NULL DEFAULT 0,
  V221 int NOT NULL DEFAULT 0,
  V222 int NOT NULL DEFAULT 0,
  V223 int NOT NULL DEFAULT 0,
  V231 int NOT NULL DEFAULT 0,
  V232 int NOT NULL DEFAULT 0,
  V233 int NOT NULL DEFAULT 0,
  V241 int NOT NULL DEFAULT 0,
  V242 int NOT NULL DEFAULT 0,
  V243 int NOT NULL DEFAULT 0,
  V251 int NOT NULL DEFAULT 0,
  V252 int NOT NULL DEFAULT 0,
  V253 int NOT NULL DEFAULT 0,
  V261 int NOT NULL DEFAULT 0,
  V262 int NOT NULL DEFAULT 0,
  V263 int NOT NULL DEFAULT 0,
  V271 int NOT NULL DEFAULT 0,
  V272 int NOT NULL DEFAULT 0,
  V273 int NOT NULL DEFAULT 0,
  V311 int NOT NULL DEFAULT 0,
  V312 int NOT NULL DEFAULT 0,
  V313 int NOT NULL DEFAULT 0,
  V321 int NOT NULL DEFAULT 0,
  V322 int NOT NULL DEFAULT 0,
  V323 int NOT NULL DEFAULT 0,
  V331 int NOT NULL DEFAULT 0,
  V332 int NOT NULL DEFAULT 0,
  V333 int NOT NULL DEFAULT 0,
  V341 int NOT NULL DEFAULT 0,
  V342 int NOT NULL DEFAULT 0,
  V343 int NOT NULL DEFAULT 0,
  V351 int NOT NULL DEFAULT 0,
  V352 int NOT NULL DEFAULT 0,
  V353 int NOT NULL DEFAULT 0,
  V361 int NOT NULL DEFAULT 0,
  V362 int NOT NULL DEFAULT 0,
  V363 int NOT NULL DEFAULT 0,
  V371 int NOT NULL DEFAULT 0,
  V372 int NOT NULL DEFAULT 0,
  V373 int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- International tariff components; value columns V1 + international region + kind.
CREATE TABLE IF NOT EXISTS mtarif (
  id int NOT NULL,
  GRADE int NOT NULL DEFAULT 0,
  action int NOT NULL DEFAULT 0,
  TWS_NAME varchar(4) NOT NULL DEFAULT '',
  MENU varchar(40) NOT NULL DEFAULT '',
  formula_type int NOT NULL DEFAULT 0,
  SV_NAME varchar(40) NOT NULL DEFAULT '',
  SV_KOD varchar(16) NOT NULL DEFAULT '',
  SVC_NAME varchar(40) NOT NULL DEFAULT '',
  SVW_NAME varchar(40) NOT NULL DEFAULT '',
  DX_NAME varchar(40) NOT NULL DEFAULT '',
  DX_KOD varchar(16) NOT NULL DEFAULT '',
  CASH_MENU varchar(40) NOT NULL DEFAULT '',
  M_LEFT int NOT NULL DEFAULT 0,
  M_TOP int NOT NULL DEFAULT 0,
  PICTURE varchar(64) NOT NULL DEFAULT '',
  P_LEFT int NOT NULL DEFAULT 0,
  P_TOP int NOT NULL DEFAULT 0,
  UNIT varchar(16) NOT NULL DEFAULT '',
  U_LEFT int NOT NULL DEFAULT 0,
  U_TOP int NOT NULL DEFAULT 0,
  FORMULA varchar(64) NOT NULL DEFAULT '',
  V111 int NOT NULL DEFAULT 0,
  V112 int NOT NULL DEFAULT 0,
  V121 int NOT NULL DEFAULT 0,
  V122 int NOT NULL DEFAULT 0,
  V131 int NOT NULL DEFAULT 0,
  V132 int NOT NULL DEFAULT 0,
  V141 int NOT NULL DEFAULT 0,
  V142 int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Service marks of domestic telegrams.
CREATE TABLE IF NOT EXISTS grade (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  sort int NOT NULL DEFAULT 0,
  trans_type int NOT NULL DEFAULT 0,
  deliver int NOT NULL DEFAULT 0,
  category varchar(8) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Service marks of international telegrams.
CREATE TABLE IF NOT EXISTS mgrade (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  menu varchar(64) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS tlg_type (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  cash int NOT NULL DEFAULT 0,
  sv_name varchar(40) NOT NULL DEFAULT '',
  sv_kod varchar(16) NOT NULL DEFAULT '',
  svc_name varchar(40) NOT NULL DEFAULT '',
  svw_name varchar(40) NOT NULL DEFAULT '',
  dx_name varchar(40) NOT NULL DEFAULT '',
  dx_kod varchar(16) NOT NULL DEFAULT '',
  active int NOT NULL DEFAULT 1,
  devide_by_transtype_in_stat int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS category (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  short_name varchar(8) NOT NULL DEFAULT '',
  significance int NOT NULL DEFAULT 0,
  need_admin_mode int NOT NULL DEFAULT 0,
  is_mtlg int NOT NULL DEFAULT 0,
  commentary varchar(255) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Domestic tariff regions; id is the second digit of the tarif value columns.
CREATE TABLE IF NOT EXISTS region (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- International tariff regions; id is the third character of the mtarif value columns.
CREATE TABLE IF NOT EXISTS mregion (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS country (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  region int NOT NULL DEFAULT 1,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Hub (trunk) prefixes: the first three digits of a postal index.
CREATE TABLE IF NOT EXISTS hub_ind (
  hub_index char(3) NOT NULL,
  town varchar(64) NOT NULL DEFAULT '',
  country int NOT NULL DEFAULT 0,
  PRIMARY KEY (hub_index),
  KEY hub_ind_country (country)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS prds_ind (
  id int NOT NULL AUTO_INCREMENT,
  province varchar(30) NOT NULL,
  district varchar(30) NOT NULL,
  ind1 int NOT NULL,
  ind2 int NOT NULL,
  PRIMARY KEY (id),
  KEY prds_ind_province (province),
  KEY prds_ind_district (district)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Settlements; IND2 "911" marks a place with several post offices.
CREATE TABLE IF NOT EXISTS town_ind (
  id int NOT NULL AUTO_INCREMENT,
  TOWN varchar(26) NOT NULL,
  PROVINCE varchar(26) NOT NULL,
  DISTRICT varchar(26) NOT NULL,
  IND1 char(3) NOT NULL,
  IND2 char(3) NOT NULL,
  PRIMARY KEY (id),
  KEY town_ind_town (TOWN)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;
