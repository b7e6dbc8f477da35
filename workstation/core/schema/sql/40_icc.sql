-- Internet-centre database, winzelk_icc: the tables of the Internet-centre module that
-- the workstation reads and updates (sessions, workplace balances and commands, places).
-- Its name is a setting; the workstation puts it in front of every table name.
-- Loads again on top of itself: nothing here drops or changes existing data.
SET NAMES utf8mb4;

CREATE DATABASE IF NOT EXISTS winzelk_icc DEFAULT CHARACTER SET cp1251;
USE winzelk_icc;

-- active above 0: the session is running; other collects payments from the balance.
CREATE TABLE IF NOT EXISTS ic_session (
  id int NOT NULL AUTO_INCREMENT,
  active int NOT NULL DEFAULT 0,
  other int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

CREATE TABLE IF NOT EXISTS ic_wp_commands (
  ip_data int NOT NULL,
  cmd_update int NOT NULL DEFAULT 0,
  PRIMARY KEY (ip_data)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- balance in kopecks; id_user is the session running at the place.
CREATE TABLE IF NOT EXISTS ic_wp_conditions (
  ip_data int NOT NULL,
  balance int NOT NULL DEFAULT 0,
  id_user int NOT NULL DEFAULT 0,
  PRIMARY KEY (ip_data)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;

-- Places of the Internet centre; group_ip is the workplace number that serves them.
CREATE TABLE IF NOT EXISTS ip_data (
  id int NOT NULL,
  group_ip int NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=cp1251;
