-- A year of a busy office at workplace 1/1 before today's shift: 365 closed shifts,
-- numbered 2 to 366, of 2,740 payments each (1,000,100 rows; one in ten cashless,
-- one in a hundred a refund, every one sent), their MC-12 and KM-6 rows, and 550
-- telegrams a day (200,750 rows). Rows are made by the server from its sequence
-- tables, so the load takes minutes. Loaded once, on top of the demo's data.
SET NAMES utf8mb4;
USE winzelk;

INSERT INTO payments (wp_depart, wp_number, oper_id, oper_name, oper_dt, smena_number, cash_id, cash_factory_num,
    cash_registr_num, pay_code, pay_source, pay_source_number, pay_dt, pay_cost, pay_nnds, pay_attribute,
    pay_refund, client_type, client_phone, ext1_id)
  SELECT 1, 1, 1 + d.seq % 2, if(d.seq % 2 = 0, 'Иванова А.П.', 'Петров С.В.'),
    CURDATE() - INTERVAL (365 - d.seq) DAY + INTERVAL 8 HOUR, 2 + d.seq, 1, '106411', '0001234501',
    elt(1 + r.seq % 5, 1, 20, 40, 41, 30), if(r.seq % 10 = 0, 3, 1), r.seq,
    CURDATE() - INTERVAL (365 - d.seq) DAY + INTERVAL 8 HOUR + INTERVAL r.seq * 15 SECOND,
    if(r.seq % 100 = 0, -1000, 1000 + (r.seq % 50) * 100), if(r.seq % 5 = 0, 180, 0),
    if(r.seq % 5 = 1, '4', NULL), if(r.seq % 100 = 0, 1, 0), 1 + r.seq % 2,
    if(r.seq % 5 = 2, concat('913', lpad(r.seq, 7, '0')), NULL), r.seq
  FROM seq_0_to_364 d STRAIGHT_JOIN seq_1_to_2740 r;

INSERT INTO report_mc12 (mc12_date, mc12_number, cash_id, depart, number, smena_date, smena_number, oper_id,
    oper_name, restbgn_mrv, restbgn_agents, revenue_mrv, revenue_agents, encash_mrv, encash_agents, refund_mrv,
    refund_agents, restend_mrv, restend_agents)
  SELECT CURDATE() - INTERVAL (365 - seq) DAY + INTERVAL 8 HOUR, concat(2 + seq, '\\1'), 1, 1, 1,
    CURDATE() - INTERVAL (365 - seq) DAY, 2 + seq, 1 + seq % 2, if(seq % 2 = 0, 'Иванова А.П.', 'Петров С.В.'),
    1500, 300, 30000, 20000, 30000, 20000, 270, 0, 1500, 300
  FROM seq_0_to_364;

INSERT INTO report_km6 (oper, cash_registr, cash_factory, cash_id, smena_date, smena_number, time_begin, time_end,
    depart, number, counter_sum_begin, counter_sum_end)
  SELECT if(seq % 2 = 0, 'Иванова А.П.', 'Петров С.В.'), 1234501, 106411, 1, CURDATE() - INTERVAL (365 - seq) DAY,
    2 + seq, CURDATE() - INTERVAL (365 - seq) DAY + INTERVAL 8 HOUR,
    CURDATE() - INTERVAL (365 - seq) DAY + INTERVAL 20 HOUR, 1, 1, 1000 + seq * 50000, 1000 + (seq + 1) * 50000
  FROM seq_0_to_364;

USE tlgdb;
INSERT INTO tlg (os, tws, direct, status, OUT_NUMBER, DAY_NUMBER, DATETIME, datetime_send, WORDS, SUMMA, T_CLIENT,
    T_VTLG, CATEGORY, D_INDEX, OPER_ID, OPER_DT, OPERNAME, text, TITLE_POS, TITLE_LEN, TOWN_POS, TOWN_LEN,
    ADDRES_POS, ADDRES_LEN, TEXT_POS, TEXT_LEN, SIGN_POS, SIGN_LEN)
  SELECT 1, 1, if(r.seq % 10 = 0, 1, 0), 1, r.seq, r.seq,
    CURDATE() - INTERVAL (365 - d.seq) DAY + INTERVAL 8 HOUR + INTERVAL r.seq MINUTE,
    CURDATE() - INTERVAL (365 - d.seq) DAY + INTERVAL 8 HOUR + INTERVAL r.seq + 5 MINUTE, 7, 3600, 1, 1, 1,
    '634050', 1 + d.seq % 2, CURDATE() - INTERVAL (365 - d.seq) DAY + INTERVAL 8 HOUR,
    if(d.seq % 2 = 0, 'Иванова А.П.', 'Петров С.В.'),
    concat('СЕВЕРСК ', r.seq, ' 7\r\nТОМСК ЛЕНИНА 5 КВ 2 ПЕТРОВУ\r\nПРИЕДУ ВО ВТОРНИК\r\nОЛЯ'), 1, 12, 15, 5, 21, 13,
    44, 17, 63, 3
  FROM seq_0_to_364 d STRAIGHT_JOIN seq_1_to_550 r;
