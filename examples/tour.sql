-- A short tour of the SQL dialect: tables, a link between them, a trigger, a procedure and a
-- few queries. A statement ends at a ; that ends a line, or at a blank line.
CREATE TABLE author (name VARCHAR(40) NOT NULL, born LONG)

CREATE TABLE book (title VARCHAR(60) NOT NULL, year LONG, pages LONG, INDEX (year))

CREATE TABLE shelf_log (entry VARCHAR(80))

-- Every new book is noted on the shelf log.
CREATE TRIGGER book_added AFTER INSERT ON book FOR EACH ROW
BEGIN
    INSERT INTO shelf_log VALUES (NEW.title);
END

INSERT INTO author VALUES ('Ada Lovelace', 1815); INSERT INTO author VALUES ('Mary Shelley', 1797)

INSERT INTO book VALUES ('Notes on the Analytical Engine', 1843, 66);
INSERT INTO book VALUES ('Frankenstein', 1818, 280);
INSERT INTO book VALUES ('The Last Man', 1826, 479)

SELECT entry FROM shelf_log

-- A link keeps pairs of records: each book has one author.
CREATE BINARY LINK wrote ON TABLES (author, book) AS ONE TO MANY

LINK RECORD (1) OF author WITH (1) OF book USING wrote;
LINK RECORD (2) OF author WITH EACH RECORDS (2, 3) OF book USING wrote

-- Rows of two tables joined along the link.
SELECT author.name, book.title FROM author JOIN book ON wrote ORDER BY book.title

CREATE TABLE review (book_title VARCHAR(60), stars LONG)

INSERT INTO review VALUES ('Frankenstein', 5); INSERT INTO review VALUES ('The Last Man', 4);
INSERT INTO review VALUES ('Frankenstein', 4)

-- Rows of two tables joined on equal values; LEFT keeps the books without a review.
SELECT book.title, review.stars FROM book LEFT JOIN review ON book.title = review.book_title
ORDER BY book.title

SELECT title, year FROM book WHERE pages > 100 ORDER BY year

SELECT COUNT(*) AS books, SUM(pages) AS pages, MIN(year) AS earliest FROM book

SELECT book_title, COUNT(*) AS reviews, AVG(stars) AS average FROM review GROUP BY book_title

CREATE PROCEDURE add_book (IN t VARCHAR(60), IN y LONG, IN p LONG)
BEGIN
    INSERT INTO book VALUES (t, y, p);
END

CALL add_book('Mathilda', 1819, 110)

SELECT title FROM book WHERE year BETWEEN 1815 AND 1820 ORDER BY title

UPDATE book SET pages = pages + 1 WHERE year < 1830

SELECT title, pages FROM book ORDER BY pages DESC LIMIT 2
