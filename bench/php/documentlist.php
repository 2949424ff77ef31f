<?php
// Benchmark fixture (bench/load-test): the document list text search, as tavlesrv builds it.
// Only "text" is supported; the date filter ("days") is not part of the measured requests.
require __DIR__ . '/common.php';

function decode_norwegian_letters(string $text): string
{
    $codes = ['F8' => 'ø', 'D8' => 'Ø', 'E5' => 'å', 'C5' => 'Å', 'E6' => 'æ', 'C6' => 'Æ'];
    for ($replaced = true; $replaced;) {
        $replaced = false;
        foreach ($codes as $hex => $letter) {
            $at = strpos($text, '=' . $hex);
            if ($at === false) $at = strpos($text, '%' . $hex);
            if ($at === false) continue;
            $text = substr_replace($text, $letter, $at, 3);
            $replaced = true;
        }
    }
    return $text;
}

$text = decode_norwegian_letters(param('text'));
$loggedIn = logged_in();
$credentials = credential_suffix();
$statement = function (mysqli $db) use ($text): string {
    $sql = 'SELECT id, rwx_all, updated, dataincluded, document_type, document_name, subject, '
        . 'category, document_path FROM document';
    if ($text !== '') {
        // LIKE's own escape character first, then the string literal's escaping on top.
        $like = "'%" . $db->real_escape_string(addcslashes($text, '\\%_')) . "%'";
        $sql .= " WHERE subject LIKE $like OR category LIKE $like OR document_name LIKE $like";
    }
    return $sql . ' ORDER BY subject';
};

$row = function (array $r) use ($loggedIn, $credentials): ?string {
    $dataIncluded = (int) $r['dataincluded'];
    if ((int) $r['rwx_all'] !== 5 && !$loggedIn
        && ((string) $r['document_path'] === '' || $dataIncluded !== 1)) return null;
    $id = $r['id'];
    if ($dataIncluded !== 0) {
        $picture = (int) $r['document_type'] === 3
            ? '<img src="document?id=' . $id . '&preview=1" alt="PREVIEW">' : '';
        return '<div class="doclist"><a href="document?id=' . $id . $credentials . '">'
            . $picture . $r['subject'] . "</a></div>\r";
    }
    return '<div class="doclist"><a href="' . $r['document_path'] . $r['document_name'] . '">'
        . $r['subject'] . "</a></div>\r";
};

list_page('documentlist.html', 'Dokumentliste', $statement, $row);
