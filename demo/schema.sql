-- Tables of the company database that tavlesrv reads. Safe to load more than once.
SET NAMES utf8mb4;

-- Documents. rwx_all is the publication level (5 = public). dataincluded 1: the file is in
-- document_data; 0: it is kept outside, in the folder or address document_path (name joined
-- to it). For a non-public document document_path holds the code that opens it.
-- document_type 3 is a picture; document_tumb_data is its preview.
CREATE TABLE IF NOT EXISTS document (
  id INT NOT NULL AUTO_INCREMENT,
  rwx_all INT NOT NULL DEFAULT 0,
  updated DATETIME NULL DEFAULT NULL,
  dataincluded INT NOT NULL DEFAULT 0,
  document_type INT NOT NULL DEFAULT 0,
  document_name VARCHAR(255) NULL DEFAULT NULL,
  subject VARCHAR(255) NULL DEFAULT NULL,
  category VARCHAR(100) NULL DEFAULT NULL,
  document_path VARCHAR(255) NULL DEFAULT NULL,
  document_data LONGBLOB NULL DEFAULT NULL,
  document_tumb_data LONGBLOB NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY document_type_index (document_type),
  KEY updated (updated)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Document data kept in tables of their own (Use_Document_Blob), split by id / 5000 over
-- the three tables when Split_Document_Blob is set.
CREATE TABLE IF NOT EXISTS document_blob (
  id INT NOT NULL,
  document_data LONGBLOB NULL DEFAULT NULL,
  document_tumb_data LONGBLOB NULL DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS document_blob_1 (
  id INT NOT NULL,
  document_data LONGBLOB NULL DEFAULT NULL,
  document_tumb_data LONGBLOB NULL DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS document_blob_2 (
  id INT NOT NULL,
  document_data LONGBLOB NULL DEFAULT NULL,
  document_tumb_data LONGBLOB NULL DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- Products. piece is the unit ("stk", "kg", "pk", "m"); picture is the address of a
-- picture, empty when there is none.
CREATE TABLE IF NOT EXISTS product (
  id INT NOT NULL AUTO_INCREMENT,
  rwx_all INT NOT NULL DEFAULT 0,
  web INT NOT NULL DEFAULT 0,
  sale INT NOT NULL DEFAULT 0,
  productgroup VARCHAR(50) NULL DEFAULT NULL,
  productcode VARCHAR(50) NULL DEFAULT NULL,
  producttext VARCHAR(255) NULL DEFAULT NULL,
  piece VARCHAR(20) NULL DEFAULT NULL,
  instock INT NOT NULL DEFAULT 0,
  price DECIMAL(12,2) NOT NULL DEFAULT 0,
  real_cost DECIMAL(12,2) NOT NULL DEFAULT 0,
  picture VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS contact (
  id INT NOT NULL AUTO_INCREMENT,
  rwx_all INT NOT NULL DEFAULT 0,
  realname VARCHAR(100) NULL DEFAULT NULL,
  email VARCHAR(100) NULL DEFAULT NULL,
  mobilephone VARCHAR(30) NULL DEFAULT NULL,
  internalphone VARCHAR(30) NULL DEFAULT NULL,
  homephone VARCHAR(30) NULL DEFAULT NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE IF NOT EXISTS users (
  id INT NOT NULL,
  username VARCHAR(50) NULL DEFAULT NULL,
  object_tag INT NOT NULL DEFAULT 0,
  checked INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO users (id, username, object_tag, checked) VALUES (1, 'admin', 0, 0);
