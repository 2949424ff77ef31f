<?php
// Benchmark fixture for bench/load-test, not part of tavlesrv: a small PHP reference that does
// the work of tavlesrv's database pages (a new mysqli connection per request, the same SELECT,
// the same visibility rule, the same HTML bytes) so the two can be compared under wrk.
// nginx passes the database and the data folder in fastcgi_params (TAVLE_DB_*, TAVLE_DATA).
declare(strict_types=1);

const PAGE_FOOT = "</body>\r</html>\r";

function tavle_connect(): mysqli
{
    $db = mysqli_init();
    $db->options(MYSQLI_SET_CHARSET_NAME, 'utf8mb4');
    $db->real_connect($_SERVER['TAVLE_DB_HOST'], $_SERVER['TAVLE_DB_USER'],
        $_SERVER['TAVLE_DB_PASSWORD'], $_SERVER['TAVLE_DB_NAME'], (int) $_SERVER['TAVLE_DB_PORT']);
    return $db;
}

function param(string $name): string
{
    $value = $_GET[$name] ?? '';
    return is_string($value) ? $value : '';
}

// Logged in when user and password are the database's own, as in tavlesrv.
function logged_in(): bool
{
    return param('user') === $_SERVER['TAVLE_DB_USER']
        && param('password') === $_SERVER['TAVLE_DB_PASSWORD'];
}

function credential_suffix(): string
{
    $suffix = '';
    foreach (['pwd', 'user', 'password'] as $name) {
        if (param($name) !== '') $suffix .= '&amp;' . $name . '=' . rawurlencode(param($name));
    }
    return $suffix;
}

function page_head(string $title): string
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        . "\"http://www.w3.org/TR/html4/loose.dtd\">\r\r<html lang=\"no\">\r<head>\r<title>"
        . $title . "</title>\r"
        . "<link rel=\"stylesheet\" href=\"tavlesrv.css\" type=\"text/css\" media=\"screen\">\r"
        . "<link rel=\"shortcut icon\" href=\"/netbar.png\"><meta http-equiv=\"Content-Type\" "
        . "content=\"text/html; charset=utf-8\">\r"
        . "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
        . "maximum-scale=1\" />\r</head>\r<body>";
}

// Like tavlesrv: the bytes go to a temporary file in the data folder, which is renamed into
// place and then sent from the still open handle (not echoed from memory).
function publish_and_send(string $name, string $bytes, string $type): void
{
    $path = $_SERVER['TAVLE_DATA'] . '/' . $name;
    $temporary = $path . '.tmp-' . bin2hex(random_bytes(6));
    $file = fopen($temporary, 'w+b');
    fwrite($file, $bytes);
    rename($temporary, $path);
    rewind($file);
    header('Content-Type: ' . $type);
    header('Content-Disposition: filename=' . $name);
    header('Content-Length: ' . strlen($bytes));
    fpassthru($file);
    fclose($file);
}

// One list page: head, header line, a line per shown row, foot. $statement gets the
// connection (for escaping) and returns the SELECT; $row returns null to skip a row.
function list_page(string $fileName, string $title, callable $statement, callable $row): void
{
    $db = tavle_connect();
    $page = page_head($title) . "\r\n";
    $result = $db->query($statement($db));
    $page .= '<div class="doclistheader">' . $title . "</div>\r\n";
    while ($fields = $result->fetch_assoc()) {
        $line = $row($fields);
        if ($line !== null) $page .= $line . "\r\n";
    }
    $page .= PAGE_FOOT . "\r\n";
    $result->free();
    $db->close();
    publish_and_send($fileName, $page, 'text/html');
}
