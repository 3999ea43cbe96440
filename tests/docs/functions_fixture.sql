-- The one row that the examples of the functions read: a, m and n are NULL.
CREATE TABLE sample (a INT, m INT, n INT);
INSERT INTO sample VALUES (NULL, NULL, NULL);
-- A person with two books, and an order of three lines, one of them without an amount.
CREATE TABLE persons (name VARCHAR(20));
CREATE TABLE books (title VARCHAR(40));
CREATE BINARY LINK owns ON TABLES (persons, books) AS ONE TO MANY;
INSERT INTO persons VALUES ('Ann');
INSERT INTO books VALUES ('Ulysses');
INSERT INTO books VALUES ('Emma');
LINK RECORD (1) OF persons WITH EACH RECORDS (1, 2) OF books USING owns;
CREATE TABLE orders (number INT);
CREATE TABLE lines (amount INT);
CREATE BINARY LINK has ON TABLES (orders, lines) AS ONE TO MANY;
INSERT INTO orders VALUES (1);
INSERT INTO lines VALUES (10);
INSERT INTO lines VALUES (NULL);
INSERT INTO lines VALUES (20);
LINK RECORD (1) OF orders WITH EACH RECORDS (1, 2, 3) OF lines USING has;
