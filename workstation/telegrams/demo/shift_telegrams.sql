-- Telegrams of today's shift of operator 1 at workplace 1/1 for the telegram list
-- (loaded by tools/demo dovrant when the day has none): saved, queued, sent and
-- distorted outgoing rows and one received telegram. Open a new shift at start-up
-- to see them as the current shift.
USE tlgdb;

INSERT INTO tlg (os, tws, direct, status, OUT_NUMBER, DAY_NUMBER, DATETIME, datetime_send, WORDS, SUMMA,
    T_CLIENT, T_VTLG, CATEGORY, D_INDEX, OPER_ID, OPER_DT, OPERNAME, text, TITLE_POS, TITLE_LEN, CASH_POS, CASH_LEN,
    SO_POS, SO_LEN, TOWN_POS, TOWN_LEN, ADDRES_POS, ADDRES_LEN, RES_POS, RES_LEN, TEXT_POS, TEXT_LEN, SIGN_POS, SIGN_LEN)
  SELECT * FROM (
    SELECT 1 AS os, 1 AS tws, 0 AS direct, -1 AS status, 1 AS OUT_NUMBER, NULL AS DAY_NUMBER,
      NOW() - INTERVAL 50 MINUTE AS DATETIME, NULL AS datetime_send, 6 AS WORDS, 2400 AS SUMMA, 1 AS T_CLIENT,
      1 AS T_VTLG, 1 AS CATEGORY, '634050' AS D_INDEX, 1 AS OPER_ID, CONCAT(CURDATE(), ' 08:00:00') AS OPER_DT,
      'Иванова А.П.' AS OPERNAME, 'СЕВЕРСК 01 6\r\nТОМСК ЛЕНИНА 5 КВ 2 ПЕТРОВУ\r\nПРИЕДУ ВО ВТОРНИК\r\nОЛЯ' AS text,
      1 AS TITLE_POS, 12 AS TITLE_LEN, 9 AS CASH_POS, 2 AS CASH_LEN, 0 AS SO_POS, 0 AS SO_LEN, 15 AS TOWN_POS, 5 AS TOWN_LEN, 21 AS ADDRES_POS, 13 AS ADDRES_LEN, 35 AS RES_POS, 7 AS RES_LEN, 44 AS TEXT_POS, 17 AS TEXT_LEN, 63 AS SIGN_POS, 3 AS SIGN_LEN
  UNION ALL SELECT 1 AS os, 1 AS tws, 0 AS direct, 0 AS status, 2 AS OUT_NUMBER, NULL AS DAY_NUMBER,
      NOW() - INTERVAL 40 MINUTE AS DATETIME, NULL AS datetime_send, 8 AS WORDS, 4800 AS SUMMA, 1 AS T_CLIENT,
      1 AS T_VTLG, 1 AS CATEGORY, '634050' AS D_INDEX, 1 AS OPER_ID, CONCAT(CURDATE(), ' 08:00:00') AS OPER_DT,
      'Иванова А.П.' AS OPERNAME, 'СЕВЕРСК 02 8\r\nСРОЧНАЯ НОВОСИБИРСК КРАСНЫЙ ПРОСПЕКТ 10 СИДОРОВОЙ\r\nВСТРЕЧАЙ ПОЕЗД 12\r\nМАМА' AS text, 1, 12, 9, 2, 15, 7, 23, 11, 35, 19, 55, 9, 66, 17, 85, 4
  UNION ALL SELECT 1 AS os, 1 AS tws, 0 AS direct, 1 AS status, 3 AS OUT_NUMBER, 17 AS DAY_NUMBER,
      NOW() - INTERVAL 30 MINUTE AS DATETIME, NOW() - INTERVAL 5 MINUTE AS datetime_send, 7 AS WORDS, 3600 AS SUMMA, 1 AS T_CLIENT,
      2 AS T_VTLG, 1 AS CATEGORY, '634050' AS D_INDEX, 1 AS OPER_ID, CONCAT(CURDATE(), ' 08:00:00') AS OPER_DT,
      'Иванова А.П.' AS OPERNAME, 'СЕВЕРСК 03 7\r\nМОСКВА ТВЕРСКАЯ 1 ИВАНОВУ\r\nПОЗДРАВЛЯЕМ ЮБИЛЕЕМ\r\nКОЛЛЕГИ' AS text, 1, 12, 9, 2, 0, 0, 15, 6, 22, 10, 33, 7, 42, 19, 63, 7
  UNION ALL SELECT 1 AS os, 1 AS tws, 0 AS direct, 4 AS status, 4 AS OUT_NUMBER, NULL AS DAY_NUMBER,
      NOW() - INTERVAL 20 MINUTE AS DATETIME, NULL AS datetime_send, 6 AS WORDS, 2800 AS SUMMA, 1 AS T_CLIENT,
      1 AS T_VTLG, 1 AS CATEGORY, '634050' AS D_INDEX, 1 AS OPER_ID, CONCAT(CURDATE(), ' 08:00:00') AS OPER_DT,
      'Иванова А.П.' AS OPERNAME, 'СЕВЕРСК 04 6\r\nОМСК МИРА 3 КУЗНЕЦОВУ\r\nДОКУМЕНТЫ ВЫСЛАНЫ\r\nПЕТР' AS text, 1, 12, 9, 2, 0, 0, 15, 4, 20, 6, 27, 9, 38, 17, 57, 4
  UNION ALL SELECT 1, 1, 1, 1, 0, 21, NOW() - INTERVAL 30 MINUTE, NULL, 0, 0, 0, 0, 0, '', 1, CONCAT(CURDATE(), ' 08:00:00'),
      'Иванова А.П.', 'ТОМСК 45 101 12 1015\r\nСЕВЕРСК ИВАНОВОЙ\r\nПОЗДРАВЛЯЮ ДНЕМ РОЖДЕНИЯ\r\nСИДОРОВ', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
  ) AS demo_rows
  WHERE NOT EXISTS (SELECT 1 FROM tlg WHERE os = 1 AND tws = 1 AND OPER_ID = 1 AND DATE(OPER_DT) = CURDATE());
