-- Journal database, winzelk_log: the record types of the work journal and the server
-- time function the journal reads its stamps from. The day tables protocol_YYYYMMDD are
-- created by the journal itself when it uploads.
-- Loads again on top of itself: the table is kept, the function is replaced.
SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS winzelk_log DEFAULT CHARACTER SET cp1251;
USE winzelk_log;

-- color is a colour value as the journal viewer stores it (0x00BBGGRR); the row with
-- id 6 is the grid's background.
CREATE TABLE IF NOT EXISTS protocol_record_types (
  id int NOT NULL,
  name varchar(64) NOT NULL DEFAULT '',
  color int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- 34 digits: UTC then local time, each YYYYMMDDhhmmssmmm, taken at one instant.
DELIMITER //
CREATE OR REPLACE FUNCTION get_gmt() RETURNS char(34) CHARSET latin1
  NOT DETERMINISTIC NO SQL
BEGIN
  RETURN concat(left(date_format(utc_timestamp(3), '%Y%m%d%H%i%s%f'), 17),
                left(date_format(now(3), '%Y%m%d%H%i%s%f'), 17));
END//
DELIMITER ;
