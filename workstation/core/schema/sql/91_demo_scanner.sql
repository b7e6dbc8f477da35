-- The pay types of the demo subscriber's two vendors, which a scanned bill pays
-- from the subscriber card: the telephone vendor (9) and the Internet contract
-- vendor (28). Their receipts carry the vendor's details only while the card pays.
SET NAMES utf8mb4;

USE winzelk;

INSERT IGNORE INTO paytypes (code, name, short_name, parent_code, significance, cost, unit,
    receive, refund, nds_input, phone_input, account_input, attr_input, pay_sources,
    phone_length, account_length, attr_length, attr_field_name, attr_prefix, attr_is_number,
    date_interval_input, print_on_check, send_to_DB, check_type, vendor_code, report_number, skidka)
  VALUES
  (9, 'Оплата услуг телефонной связи', 'Тел. связь', 0, 84, 1, 4, 7, 3, 0, 0, 7, 0, 5,
    0, 13, 0, '', '', 0, 0, 1, 1, 2, 1, 8, 0),
  (28, 'Оплата Интернета по договору', 'Интернет дог.', 0, 83, 1, 4, 7, 3, 0, 0, 7, 0, 5,
    0, 13, 0, '', '', 0, 0, 1, 1, 2, 1, 9, 0);
