<!DOCTYPE html>
<html lang="<?cs var:html_escape(locale.language) ?>">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title><?cs var:localize("messages.title") ?></title>
<link rel="stylesheet" href="style.css">
</head>
<body>
<header class='banner'><a class='product' href="webadmin?action=home"><?cs var:localize("messages.title") ?></a></header>
<nav class='nav' aria-label="<?cs var:localize("messages.navigation") ?>"><ul>
<?cs def:nav_entry(f) ?><li><a href="webadmin?action=<?cs var:url_escape(f.action) ?>"<?cs if:f.action == current_action ?> aria-current="page"<?cs /if ?>><?cs var:localize(f.label) ?></a><?cs if:subcount(f.features) ?><ul><?cs each:s = f.features ?><?cs call:nav_entry(s) ?><?cs /each ?></ul><?cs /if ?></li>
<?cs /def ?><?cs each:f = features ?><?cs if:f.action ?><?cs call:nav_entry(f) ?><?cs /if ?><?cs /each ?></ul></nav>
<?cs if:KX.err ?><div class='errors' role='alert'><h2><?cs var:localize("messages.errors") ?></h2><pre><?cs var:html_escape(KX.err) ?><?cs each:e = KX.err ?>
<?cs var:html_escape(e) ?><?cs /each ?></pre></div><?cs /if ?>
<main class='content'>
<?TEMPLATE client ?>
</main>
<footer class='footer'><a href="webadmin?action=<?cs var:url_escape(current_action) ?>&amp;look=templates/plain.cs"><?cs var:localize("messages.plain_look") ?></a></footer>
</body>
</html>
