-- The one row that the examples of the README read.
CREATE TABLE sample (n INT);
INSERT INTO sample VALUES (1);
