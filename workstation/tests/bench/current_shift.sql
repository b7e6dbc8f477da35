-- Today's shift 367 of workplace 1/1, open, with two payments not yet sent: the
-- "current shift" the benchmark's actions read, the same on the demo's data and on
-- the year's. Loads again on top of itself.
SET NAMES utf8mb4;
USE winzelk;

UPDATE workplace SET oper_id = 1, oper_dt = CURDATE() + INTERVAL 8 HOUR, smena_number = 367
  WHERE depart = 1 AND number = 1;

INSERT INTO payments (wp_depart, wp_number, oper_id, oper_name, oper_dt, smena_number, cash_id, cash_factory_num,
    cash_registr_num, pay_code, pay_source, pay_source_number, pay_dt, pay_cost, pay_nnds, client_type)
  SELECT 1, 1, 1, 'Иванова А.П.', CURDATE() + INTERVAL 8 HOUR, 367, 1, '106411', '0001234501', 1, 1, seq,
    CURDATE() + INTERVAL 9 HOUR + INTERVAL seq MINUTE, 2500 * seq, 450 * seq, 1
  FROM seq_1_to_2
  WHERE NOT EXISTS (SELECT 1 FROM payments WHERE wp_depart = 1 AND wp_number = 1 AND smena_number = 367
    AND oper_dt = CURDATE() + INTERVAL 8 HOUR);

INSERT INTO report_mc12 (mc12_date, cash_id, depart, number, smena_date, smena_number, oper_id, oper_name,
    restbgn_mrv, restbgn_agents, encash_mrv, encash_agents)
  SELECT CURDATE() + INTERVAL 8 HOUR, 1, 1, 1, CURDATE(), 367, 1, 'Иванова А.П.', 1500, 300, 0, 0 FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM report_mc12 WHERE depart = 1 AND number = 1 AND smena_number = 367
    AND smena_date = CURDATE());
