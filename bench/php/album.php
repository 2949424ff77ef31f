<?php
// Benchmark fixture (bench/load-test): the album, as tavlesrv builds it.
require __DIR__ . '/common.php';

$loggedIn = logged_in();
$credentials = credential_suffix();
$sql = 'SELECT id, rwx_all, updated, dataincluded, document_type, document_name, subject, '
    . 'category, document_path FROM document ignore key(document_type_index) '
    . 'WHERE (document_type=3) ' . ($loggedIn ? '' : ' AND rwx_all>=5 ') . 'ORDER BY updated DESC';

$row = function (array $r) use ($loggedIn, $credentials): ?string {
    if ((int) $r['dataincluded'] !== 1) return null;
    if ((int) $r['rwx_all'] < 5 && (string) $r['document_path'] === '' && !$loggedIn) return null;
    $id = $r['id'];
    return '<div class="album"><a href="document?id=' . $id . $credentials
        . '"><img src="document?id=' . $id . $credentials . '&preview=1" alt="PREVIEW"><br>'
        . $r['subject'] . "</a></div>\r";
};

list_page('album.html', 'Album', fn() => $sql, $row);
