-- Installation data of a demonstration office: workplace 1/1 with two operators, the
-- module list, payment types with their units, price lists and reference tables, one
-- cash register, the telegram reference tables with a tariff, the workplace's telegram
-- stencils, the journal's record types, two places of the Internet centre and
-- months of Internet-use payments with a copy of the payments table.
-- Rows are added only where missing (INSERT IGNORE, or NOT EXISTS for the tables
-- without a key), so loading again keeps what was changed since.
SET NAMES utf8mb4;

USE winzelk;

INSERT IGNORE INTO modules (id, name, bar_name, file_name, run) VALUES
  (1, 'Рабочее место', 'РМ', 'dovrant', 0),
  (2, 'Модуль кассы', 'Касса', 'ombrin', 1),
  (3, 'Интернет-центр', 'Интернет', 'iccmodule', 0),
  (4, 'Синхронизация БД', 'Синхр.', 'dbsync', 0),
  (5, 'Абоненты', 'Абоненты', 'subscribermodule', 1),
  (7, 'Телеграф', 'Телеграф', 'vorlink_com', 1);

INSERT IGNORE INTO commands (code, name, data) VALUES
  (101, 'Свернуть', ''),
  (102, 'Развернуть', ''),
  (103, 'Закрыть', ''),
  (401, 'Обновить данные', '');

-- The subscriber module (5): questions by account or phone and their answers. An
-- answer's fields become script variables by their names.
INSERT IGNORE INTO commands (code, name, data) VALUES
  (550, 'Запрос абонента по лицевому счету', 'CHAR[13] %ACCOUNT%'),
  (551, 'Данные абонента', 'CHAR[13] %ACCOUNT%;\r\nCHAR[11] %PHONE%;\r\nCHAR[255] %NAME%;\r\nCHAR[60] %CLIENT_TYPE%'),
  (552, 'Абонент не найден', 'CHAR[13] %ACCOUNT%'),
  (553, 'Карточка абонента', ''),
  (560, 'Запрос карточки абонента', 'CHAR[13] %ACCOUNT%'),
  (650, 'Запрос абонента по телефону', 'CHAR[11] %PHONE%'),
  (651, 'Данные абонента по телефону', 'CHAR[13] %ACCOUNT%;\r\nCHAR[11] %PHONE%;\r\nCHAR[255] %NAME%;\r\nCHAR[60] %CLIENT_TYPE%'),
  (652, 'Телефон не найден', 'CHAR[11] %PHONE%'),
  (653, 'Карточка абонента не найдена', 'CHAR[13] %ACCOUNT%');

INSERT IGNORE INTO scripts (number, script, comment) VALUES
  (1, 'SET(MESSAGE, Проверьте номер телефона клиента)', 'Напоминание о телефоне'),
  (2, 'SET(ERROR,);\r\nSENDCOMMAND(5,550);\r\nPROGRESS("Запрос абонента, ждите",3,551,552,Абонент не найден);\r\nSET(MESSAGE,Абонент: %NAME%)',
      'Запрос абонента по лицевому счету'),
  (6, 'SET(ERROR,);\r\nSENDCOMMAND(5,560);\r\nPROGRESS(Карточка абонента,3,553,653,Карточка абонента не найдена)',
      'Карточка абонента по штрихкоду');

INSERT IGNORE INTO operators (id, name, oper_code, cash_section) VALUES
  (1, 'Иванова А.П.', 101, 1),
  (2, 'Петров С.В.', 102, 1);

-- An operator without payments or shifts, to edit or delete in the workplace dialog
-- ("Настройки" -> "Рабочее место" in administrator mode) without touching the
-- history of the other two.
INSERT IGNORE INTO operators (id, name, oper_code, cash_section) VALUES
  (3, 'Сидорова Е.Н.', 103, 2);

-- The administrator password is empty until it is changed from the main window.
INSERT IGNORE INTO workplace (depart, number, name, address, oper_id, oper_dt,
    receipt_number, admin_password, cash_oper_password, cash_admin_password,
    cash_oper_number, printer_type, printer_index, font_name, font_size, smena_number)
  VALUES (1, 1, 'Окно 1', 'ОПС Северск, ул. Почтовая, 1', 1, '2026-01-12 08:00:00',
    0, '', '30', '30', 1, 1, 1, 'Tahoma', 9, 1);

INSERT INTO config (NDS, time_offset, Organization, Unit, Subunit, mphone_prefix)
  SELECT 18, 7, 'ОАО "Сибирская связь"', 'Северский почтамт', 'ОПС Северск', '8913'
  FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM config);

-- The payments list counts this workplace's payments waiting to be sent with it.
INSERT INTO pay_sql (sql_text)
  SELECT 'FROM payments WHERE ext1_id IS NULL AND pay_source_number > 0 AND pay_code != 0 AND wp_depart = :wp_depart AND wp_number = :wp_number'
  FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM pay_sql);
UPDATE pay_sql SET sql_text = 'FROM payments WHERE ext1_id IS NULL AND pay_source_number > 0 AND pay_code != 0 AND wp_depart = :wp_depart AND wp_number = :wp_number'
  WHERE sql_text = 'FROM payments WHERE ext1_id IS NULL AND pay_source_number > 0 AND pay_code != 0';

INSERT IGNORE INTO units (id, name, short_name) VALUES
  (1, 'штука', 'шт'),
  (2, 'минута', 'мин'),
  (3, 'мегабайт', 'Мб'),
  (4, 'копейка', 'коп');

INSERT IGNORE INTO checktypes (id, name) VALUES
  (1, 'Кассовый чек'),
  (2, 'Чек с реквизитами получателя');

INSERT IGNORE INTO vendor (id, vendor_code, name, is_agent) VALUES
  (1, 1, 'ОАО "Сибирская связь"', 0),
  (2, 2, 'ООО "Сотовая связь"', 1);

INSERT IGNORE INTO clienttypes (id, name, short_name, significance, use_in_tlg) VALUES
  (1, 'Население', 'Нас.', 1, 1),
  (2, 'Организации', 'Орг.', 2, 1),
  (3, 'Бюджетные организации', 'Бюдж.', 4, 1);

INSERT IGNORE INTO paysource (id, name, short_doc_name, significance) VALUES
  (1, 'Наличные', 'Чек №', 1),
  (2, 'Баланс интернет-центра', 'Чек №', 2),
  (3, 'Банковская карта', 'Слип №', 4);

INSERT IGNORE INTO refundtypes (id, name, shortname, significance) VALUES
  (0, 'Оплата', '', 0),
  (1, 'Полный возврат', 'Возвр.', 1),
  (2, 'Частичный возврат', 'Ч.возвр.', 2);

-- Masks: receive, nds_input, phone_input, account_input, attr_input by client type
-- bits (1 population, 2 organisations, 4 budget); pay_sources by pay source bits
-- (1 cash, 2 Internet-centre balance, 4 card); refund 1 full, 2 partial.
INSERT IGNORE INTO paytypes (code, name, short_name, parent_code, significance, cost, unit,
    receive, refund, nds_input, phone_input, account_input, attr_input, pay_sources,
    phone_length, account_length, attr_length, attr_field_name, attr_prefix, attr_is_number,
    date_interval_input, print_on_check, send_to_DB, check_type, vendor_code, report_number, skidka)
  VALUES
  (1, 'Телеграмма', 'Телеграмма', 0, 100, 1, 4, 7, 3, 6, 0, 0, 7, 5,
    0, 0, 20, 'Кассовый номер', '', 0, 0, 1, 0, 1, 1, 1, 0),
  (2, 'Международная телеграмма', 'Межд.телегр.', 0, 95, 1, 4, 7, 3, 6, 0, 0, 7, 5,
    0, 0, 20, 'Кассовый номер', '', 0, 0, 1, 0, 1, 1, 2, 0),
  (20, 'Ксерокопирование', 'Ксерокопия', 0, 80, 500, 1, 7, 3, 6, 0, 0, 7, 5,
    0, 0, 5, 'Листов', '', 1, 0, 1, 0, 1, 1, 3, 0),
  (30, 'Пользование компьютером', 'Компьютер', 0, 70, 50, 2, 7, 1, 6, 0, 0, 7, 7,
    0, 0, 5, 'Минут', '', 1, 0, 1, 0, 1, 1, 4, 0),
  (61, 'Интернет', 'Интернет', 0, 60, 150, 3, 7, 1, 6, 0, 0, 7, 7,
    0, 0, 5, 'Мегабайт', '', 1, 0, 1, 0, 1, 1, 5, 0),
  (40, 'Оплата сотовой связи', 'Сотовая', 0, 90, 1, 4, 1, 1, 0, 1, 0, 0, 5,
    10, 0, 0, '', '', 0, 0, 1, 1, 2, 2, 6, 0),
  (41, 'Оплата телефона по лицевому счёту', 'Телефон', 0, 85, 1, 4, 7, 3, 0, 0, 7, 7, 5,
    0, 8, 6, 'Период', 'за', 0, 1, 1, 1, 2, 1, 7, 0);

INSERT IGNORE INTO nominals (id, code, nominal, name, attr_is_number, min_attr_value, max_attr_value) VALUES
  (1, 40, 10000, '100 руб.', 0, '0', '0'),
  (2, 40, 30000, '300 руб.', 0, '0', '0'),
  (3, 40, 50000, '500 руб.', 0, '0', '0'),
  (4, 20, 500, 'До 10 листов', 1, '1', '10'),
  (5, 20, 400, 'От 11 листов', 1, '11', '1000');

-- The account field of the telephone payment asks the subscriber module (script 2);
-- "Настройки" -> "Услуги" shows it on the editor's page "Запросы связи".
INSERT IGNORE INTO paytype_script (id, paytype_code, field_name, script_number) VALUES
  (1, 41, 'Account', 2);
-- The subscriber module knows accounts of 13 digits: the field takes them whole, and
-- the answer's account goes back into it uncut.
UPDATE paytypes SET account_length = 13 WHERE code = 41 AND account_length = 8;

INSERT IGNORE INTO cashlist (id_cash, factory_number, registr_number, name, status, WP_DEPART, WP_NUMBER) VALUES
  (1, '106411', '0001234501', 'ККМ окна 1', 0, 1, 1);

-- The register's serial number is looked up without its leading zeros, and the
-- cash-register module of the demonstration is "ombrin": databases loaded before
-- keep neither of the old values.
UPDATE cashlist SET factory_number = '106411' WHERE id_cash = 1 AND factory_number = '00106411';
UPDATE modules SET file_name = 'ombrin' WHERE id = 2 AND file_name = 'cashmodule';

-- Old rows of workplace 1/1, more than eight months back, for the clearing and the
-- archive to work on.
INSERT IGNORE INTO payments (id, wp_depart, wp_number, oper_id, oper_name, pay_code, pay_dt, pay_cost) VALUES
  (900001, 1, 1, 1, 'Демо', 0, '2025-01-15 10:20:00', 1500),
  (900002, 1, 1, 1, 'Демо', 0, '2025-02-20 16:05:00', 3200);
INSERT IGNORE INTO report_mc12 (mc12_id, mc12_date, cash_id, depart, number, smena_date, smena_number, oper_id)
  VALUES (900001, '2025-01-15 20:00:00', 1, 1, 1, '2025-01-15', 1, 1);
INSERT INTO report_km6 (oper, cash_id, smena_date, smena_number, depart, number)
  SELECT 'Демо', 1, '2025-01-15', 1, 1, 1 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_km6 WHERE smena_date = '2025-01-15' AND depart = 1 AND number = 1);

-- The old shift row above is a closed shift: the register's next opening must not
-- take it for one still open.
UPDATE report_mc12 SET restend_mrv = 0, restend_agents = 0
  WHERE mc12_id = 900001 AND restend_mrv IS NULL AND restend_agents IS NULL;

-- A closed shift 1 of 12.01.2026 at workplace 1/1, register 1, to report on: cash
-- payments of both vendor groups (the cellular type detailed by nominal), a refund,
-- and two bank-card payments; its MC-12 row with remains and an encashment, its
-- MC-12 groups and its KM-6 row. The cash-register module of the demonstration
-- continues from this shift (ombrin.state of the demo folder).
INSERT IGNORE INTO detail_list (code, short_name, show_expand_nominal) VALUES (40, 'Сотовая', 1);

INSERT IGNORE INTO payments (id, wp_depart, wp_number, oper_id, oper_name, oper_dt, smena_number, cash_id,
    cash_factory_num, cash_registr_num, pay_code, pay_source, pay_source_number, pay_dt, pay_cost, pay_nnds,
    pay_attribute, pay_refund, id_parent_refund, id_child_refund, nominal_id, client_type, client_name,
    client_phone, client_account)
  VALUES
  (900101, 1, 1, 1, 'Иванова А.П.', '2026-01-12 09:12:00', 1, 1, '106411', '0001234501', 1, 1, 1,
    '2026-01-12 09:12:00', 12712, 2288, NULL, 0, 0, 0, 0, 1, '', NULL, NULL),
  (900102, 1, 1, 1, 'Иванова А.П.', '2026-01-12 10:40:00', 1, 1, '106411', '0001234501', 1, 1, 2,
    '2026-01-12 10:40:00', 8475, 1525, NULL, 0, 0, 0, 0, 1, '', NULL, NULL),
  (900103, 1, 1, 1, 'Иванова А.П.', '2026-01-12 11:05:00', 1, 1, '106411', '0001234501', 20, 1, 3,
    '2026-01-12 11:05:00', 2000, 0, '4', 0, 0, 900107, 4, 1, '', NULL, NULL),
  (900104, 1, 1, 1, 'Иванова А.П.', '2026-01-12 12:30:00', 1, 1, '106411', '0001234501', 40, 1, 4,
    '2026-01-12 12:30:00', 10000, 0, NULL, 0, 0, 0, 1, 1, '', '9131112233', NULL),
  (900105, 1, 1, 1, 'Иванова А.П.', '2026-01-12 14:15:00', 1, 1, '106411', '0001234501', 40, 1, 5,
    '2026-01-12 14:15:00', 30000, 0, NULL, 0, 0, 0, 2, 1, '', '9134445566', NULL),
  (900106, 1, 1, 1, 'Иванова А.П.', '2026-01-12 16:50:00', 1, 1, '106411', '0001234501', 40, 1, 6,
    '2026-01-12 16:50:00', 10000, 0, NULL, 0, 0, 0, 1, 1, '', '9137778899', NULL),
  (900107, 1, 1, 1, 'Иванова А.П.', '2026-01-12 11:20:00', 1, 1, '106411', '0001234501', 20, 1, 7,
    '2026-01-12 11:20:00', -2000, 0, '4', 1, 900103, 0, 4, 1, '', NULL, NULL),
  (900108, 1, 1, 1, 'Иванова А.П.', '2026-01-12 13:00:00', 1, 1, '106411', '0001234501', 41, 3, 8,
    '2026-01-12 13:00:00', 45000, 0, 'BANK=1;CARD=****1234;RRN=600112130001', 0, 0, 0, 0, 1,
    'Сидоров Пётр Ильич', '3822123456', '12345678'),
  (900109, 1, 1, 1, 'Иванова А.П.', '2026-01-12 15:30:00', 1, 1, '106411', '0001234501', 40, 3, 9,
    '2026-01-12 15:30:00', 20000, 0, 'BANK=1;CARD=****5678;RRN=600112150002', 0, 0, 0, 3, 2,
    'Связьстрой', '9130001122', NULL);

-- Remains at the end = remains at the start + cash revenue - encashment:
-- 1500 + 250 - 1000 and 300 + 500 - 0.
INSERT IGNORE INTO report_mc12 (mc12_id, mc12_date, mc12_number, cash_id, depart, number, smena_date,
    smena_number, oper_id, oper_name, EXT_ID, restbgn_mrv, restbgn_agents, revenue_mrv, revenue_agents,
    encash_mrv, encash_agents, refund_mrv, refund_agents, restend_mrv, restend_agents)
  VALUES (900101, '2026-01-12 08:05:00', '1\\1', 1, 1, 1, '2026-01-12', 1, 1, 'Иванова А.П.', 0,
    1500, 300, 250, 500, 1000, 0, 20, 0, 750, 800);

INSERT INTO report_mc12pay (reg_id, vid, pay_count, summa, nds, client)
  SELECT 900101, 1, 2, 211.87, 38.13, 1 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_mc12pay WHERE reg_id = 900101);
INSERT INTO report_mc12pay (reg_id, vid, pay_count, summa, nds, client)
  SELECT 900101, 20, 2, 0, 0, 1 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_mc12pay WHERE reg_id = 900101 AND vid = 20);
INSERT INTO report_mc12pay (reg_id, vid, pay_count, summa, nds, client)
  SELECT 900101, 40, 2, 200, 0, 1 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_mc12pay WHERE reg_id = 900101 AND vid = 40 AND summa = 200);
INSERT INTO report_mc12pay (reg_id, vid, pay_count, summa, nds, client)
  SELECT 900101, 40, 1, 300, 0, 1 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_mc12pay WHERE reg_id = 900101 AND vid = 40 AND summa = 300);

INSERT INTO report_km6 (oper, cash_registr, cash_factory, cash_id, smena_date, smena_number, time_begin,
    time_end, depart, number, counter_sum_begin, counter_sum_end)
  SELECT 'Иванова А.П.', 1234501, 106411, 1, '2026-01-12', 1, '2026-01-12 08:05:00', '2026-01-12 19:45:00',
    1, 1, 1000, 1750 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_km6 WHERE smena_date = '2026-01-12' AND smena_number = 1
    AND depart = 1 AND number = 1 AND cash_id = 1);

-- Internet use at workplace 1/1 in the three months before the month of the first
-- load, for "Сервис" -> "Статистика Интернет": traffic (pay type 61) and computer
-- use (30) by Internet-centre session, one session with traffic only; and a copy
-- of the payments table with the month before them, to choose under
-- "Использовать Backup".
INSERT IGNORE INTO payments (id, wp_depart, wp_number, oper_id, oper_name, oper_dt, pay_code, pay_dt, pay_cost,
    client_session_id, client_name)
  VALUES
  (900201, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-04 09:00:00'), 61,
    DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-04 10:15:00'), 30000, 901, ''),
  (900202, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-04 09:00:00'), 30,
    DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-04 11:40:00'), 6000, 901, ''),
  (900203, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-18 09:00:00'), 61,
    DATE_FORMAT(CURDATE() - INTERVAL 3 MONTH, '%Y-%m-18 14:05:00'), 12000, 902, ''),
  (900204, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-09 09:00:00'), 61,
    DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-09 12:30:00'), 45000, 903, ''),
  (900205, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-09 09:00:00'), 30,
    DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-09 15:00:00'), 9000, 903, ''),
  (900206, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-12 09:00:00'), 61,
    DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-12 10:45:00'), 21000, 904, ''),
  (900207, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-12 09:00:00'), 30,
    DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-12 13:20:00'), 3000, 904, '');

CREATE TABLE IF NOT EXISTS payments_backup_demo LIKE payments;
INSERT IGNORE INTO payments_backup_demo (id, wp_depart, wp_number, oper_id, oper_name, oper_dt, pay_code, pay_dt,
    pay_cost, client_session_id, client_name)
  VALUES
  (900211, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 4 MONTH, '%Y-%m-20 09:00:00'), 61,
    DATE_FORMAT(CURDATE() - INTERVAL 4 MONTH, '%Y-%m-20 11:00:00'), 18000, 900, ''),
  (900212, 1, 1, 1, 'Иванова А.П.', DATE_FORMAT(CURDATE() - INTERVAL 4 MONTH, '%Y-%m-20 09:00:00'), 30,
    DATE_FORMAT(CURDATE() - INTERVAL 4 MONTH, '%Y-%m-20 12:00:00'), 4500, 900, '');

USE tlgdb;

INSERT IGNORE INTO tlg (id, DATETIME, WORDS, SUMMA) VALUES
  (900001, '2025-01-15 10:30:00', 12, 4000),
  (900002, '2025-02-20 16:10:00', 8, 3200);

INSERT IGNORE INTO category (id, name, short_name, significance, need_admin_mode, is_mtlg, commentary) VALUES
  (1, 'Простая', 'П', 100, 0, 0, 'Простая'),
  (2, 'Правительственная', 'ПРАВ', 60, 1, 0, 'Правительственная'),
  (3, 'Почтовый перевод', 'ПП', 50, 0, 0, 'Телеграфный почтовый перевод'),
  (4, 'Служебный перевод', 'СП', 40, 1, 0, 'Служебный перевод'),
  (5, 'Международная', 'МЖД', 30, 0, 1, 'Международная'),
  (6, 'Служебная', 'С', 20, 0, 0, 'Служебная'),
  (7, 'Служебная международная', 'СМ', 10, 0, 1, 'Служебная международная');

INSERT IGNORE INTO tlg_type (id, name, cash, sv_name, sv_kod, svc_name, svw_name, dx_name, dx_kod, active, devide_by_transtype_in_stat) VALUES
  (1, 'Обыкновенная', 1, 'ОБ', '01', '', '', '', '', 1, 0),
  (2, 'Поздравительная', 1, 'ПОЗД', '02', '', '', '', '', 1, 0),
  (3, 'Служебная', 0, 'СЛ', '03', '', '', '', '', 1, 1),
  (4, 'Бесплатная', 0, 'БЕСП', '04', '', '', '', '', 1, 0),
  (7, 'Аннулирование', 0, 'АН', '07', '', '', '', '', 1, 0);

INSERT IGNORE INTO grade (id, name, sort, trans_type, deliver, category) VALUES
  (1, 'СРОЧНАЯ', 1, 2, 0, ''),
  (2, 'ЛТ', 2, 3, 0, ''),
  (3, 'ЛЮКС', 3, 0, 0, ''),
  (4, 'УВЕДТЛГ', 4, 0, 0, ''),
  (5, 'ВРУЧИТЬ', 5, 0, 1, '');

INSERT IGNORE INTO mgrade (id, name, menu) VALUES
  (1, 'URGENT', 'Срочная'),
  (2, 'RP', 'Оплаченный ответ');

INSERT IGNORE INTO region (id, name) VALUES
  (1, 'Своя область'),
  (2, 'Сибирь'),
  (3, 'Центр'),
  (4, 'Северо-Запад'),
  (5, 'Урал'),
  (6, 'Юг'),
  (7, 'Дальний Восток');

INSERT IGNORE INTO mregion (id, name) VALUES
  (1, 'СНГ'),
  (2, 'Европа'),
  (3, 'Азия'),
  (4, 'Прочие страны');

INSERT IGNORE INTO country (id, name, region) VALUES
  (1, 'ТОМСКАЯ ОБЛ.', 1),
  (2, 'НОВОСИБИРСКАЯ ОБЛ.', 2),
  (3, 'МОСКВА', 3),
  (4, 'САНКТ-ПЕТЕРБУРГ', 4),
  (5, 'СВЕРДЛОВСКАЯ ОБЛ.', 5),
  (6, 'КРАСНОДАРСКИЙ КРАЙ', 6),
  (7, 'ПРИМОРСКИЙ КРАЙ', 7);

INSERT IGNORE INTO hub_ind (hub_index, town, country) VALUES
  ('634', 'ТОМСК', 1),
  ('636', 'СЕВЕРСК', 1),
  ('630', 'НОВОСИБИРСК', 2),
  ('633', 'БЕРДСК', 2),
  ('101', 'МОСКВА', 3),
  ('190', 'САНКТ-ПЕТЕРБУРГ', 4),
  ('620', 'ЕКАТЕРИНБУРГ', 5),
  ('350', 'КРАСНОДАР', 6),
  ('690', 'ВЛАДИВОСТОК', 7);

INSERT IGNORE INTO town_ind (id, TOWN, PROVINCE, DISTRICT, IND1, IND2) VALUES
  (1, 'ТОМСК', 'ТОМСКАЯ', 'ТОМСК', '634', '911'),
  (2, 'СЕВЕРСК', 'ТОМСКАЯ', 'СЕВЕРСК', '636', '000'),
  (3, 'АСИНО', 'ТОМСКАЯ', 'АСИНОВСКИЙ', '636', '840'),
  (4, 'КОЛПАШЕВО', 'ТОМСКАЯ', 'КОЛПАШЕВСКИЙ', '636', '460'),
  (5, 'НОВОСИБИРСК', 'НОВОСИБИРСКАЯ', 'НОВОСИБИРСК', '630', '911'),
  (6, 'ИСКИТИМ', 'НОВОСИБИРСКАЯ', 'ИСКИТИМСКИЙ', '633', '200'),
  (7, 'МОСКВА', 'МОСКВА', 'МОСКВА', '101', '911');

INSERT IGNORE INTO prds_ind (id, province, district, ind1, ind2) VALUES
  (1, 'ТОМСКАЯ', 'АСИНОВСКИЙ', 636, 840),
  (2, 'ТОМСКАЯ', 'КОЛПАШЕВСКИЙ', 636, 460),
  (3, 'ТОМСКАЯ', 'ТОМСКИЙ', 634, 500),
  (4, 'НОВОСИБИРСКАЯ', 'ИСКИТИМСКИЙ', 633, 200);

-- Tariff: a rate per word, a minimum charge, a fee per telegram, the "Люкс" form with
-- mark 3, and two extra services; values in kopecks by client type, region and kind.
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (1, 0, 0, 'SLOV', 'Плата за слово', 1, 150,300,75,180,360,90,210,420,105,240,480,120,270,540,135,300,600,150,330,660,165,180,360,90,216,432,108,252,504,126,288,576,144,324,648,162,360,720,180,396,792,198,180,360,90,216,432,108,252,504,126,288,576,144,324,648,162,360,720,180,396,792,198);
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (2, 0, 0, '', 'Минимальная плата', 2, 1200,2400,600,1440,2880,720,1680,3360,840,1920,3840,960,2160,4320,1080,2400,4800,1200,2640,5280,1320,1440,2880,720,1728,3456,864,2016,4032,1008,2304,4608,1152,2592,5184,1296,2880,5760,1440,3168,6336,1584,1440,2880,720,1728,3456,864,2016,4032,1008,2304,4608,1152,2592,5184,1296,2880,5760,1440,3168,6336,1584);
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (3, 0, 0, 'TLGP', 'Плата за телеграмму', 3, 2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2000,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400,2400);
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (4, 3, 0, 'LUKS', 'Бланк "Люкс"', 3, 3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,3500,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200,4200);
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (5, 99, 0, 'UVED', 'Уведомление о вручении', 3, 4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4000,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800,4800);
INSERT IGNORE INTO tarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V113, V121, V122, V123, V131, V132, V133, V141, V142, V143, V151, V152, V153, V161, V162, V163, V171, V172, V173, V211, V212, V213, V221, V222, V223, V231, V232, V233, V241, V242, V243, V251, V252, V253, V261, V262, V263, V271, V272, V273, V311, V312, V313, V321, V322, V323, V331, V332, V333, V341, V342, V343, V351, V352, V353, V361, V362, V363, V371, V372, V373)
  VALUES (6, 99, 1, 'KOPI', 'Копия телеграммы', 3, 1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1500,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800,1800);

INSERT IGNORE INTO mtarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V121, V122, V131, V132, V141, V142)
  VALUES (1, 0, 0, 'SLOV', 'Плата за слово', 1, 900,1800,1200,2400,1500,3000,1800,3600);
INSERT IGNORE INTO mtarif (id, GRADE, action, TWS_NAME, MENU, formula_type, V111, V112, V121, V122, V131, V132, V141, V142)
  VALUES (2, 0, 0, 'TLGP', 'Плата за телеграмму', 3, 5000,5000,5000,5000,5000,5000,5000,5000);

INSERT IGNORE INTO tlg_workplace (wp_depart, wp_number, headline_stencil, mtlg_head_stencil,
    tlg_file_stencil, perevod_file_stencil, mtlg_file_stencil, tlg_copy_stencil,
    from_town, from_index, crs_index, tlg_pay_type_code, tlg_pay_type_code_m, m_index)
  VALUES (1, 1,
    '%from_town %cash_number %words %day/%month %hours%minutes',
    '%from_town %cash_number %words %day %hours%minutes',
    '%headline\r\n%category %so\r\n%town %os %province %district\r\n%address\r\n%res\r\n%text\r\n%sign',
    '%headline\r\n%category %so\r\n%town %os %province %district\r\n%address\r\n%res\r\nПЕРЕВОД\r\n%text\r\n%sign',
    '%headline\r\n%so\r\n%res\r\n%address\r\n%town %country\r\n%text\r\n%sign',
    '%headline\r\n%so\r\n%town %os %province %district\r\n%address\r\n%res\r\n\r\n%text\r\n\r\n%sign',
    'СЕВЕРСК', '636000', 634000, 1, 2, '000000');

USE winzelk_log;

-- Colours as 0x00BBGGRR: packets navy, successes green, messages black, errors red,
-- traces grey, background white, lines not uploaded purple.
INSERT IGNORE INTO protocol_record_types (id, name, color) VALUES
  (1, 'Пакет', 8388608),
  (2, 'Успешно', 32768),
  (3, 'Сообщение', 0),
  (4, 'Ошибка', 255),
  (5, 'Трассировка', 8421504),
  (6, 'Фон', 16777215),
  (7, 'Не выгружено', 8388736);

USE winzelk_icc;

INSERT IGNORE INTO ip_data (id, group_ip) VALUES (1, 1), (2, 1), (3, 2);
INSERT IGNORE INTO ic_session (id, active, other) VALUES (1, 1, 0), (2, 0, 0);
INSERT IGNORE INTO ic_wp_conditions (ip_data, balance, id_user) VALUES (1, 5000, 1), (2, 0, 0), (3, 0, 0);
INSERT IGNORE INTO ic_wp_commands (ip_data, cmd_update) VALUES (1, 0), (2, 0), (3, 0);
